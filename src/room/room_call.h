#pragma once

#include "room/room_client.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

// A room operation that reports through a RoomDone callback, awaited as its error text
// (empty on success). Name the awaiter before awaiting it (a lambda inside a co_await
// expression breaks GCC 12):
//
//     auto connecting = roomcall::awaitDone([room, options](RoomDone done) { room->connect(options, done); });
//     const QString error = co_await connecting;
//
// A callback that never comes leaves the coroutine waiting; a second one is ignored.
namespace roomcall {

class DoneAwaiter
{
public:
    explicit DoneAwaiter(std::function<void(RoomDone)> start)
        : m_start(std::move(start))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        const std::shared_ptr<Result> result = m_result;
        m_start([result, waiting](const QString &error) {
            if (result->done)
                return;
            result->done = true;
            result->error = error;
            waiting.resume();
        });
    }
    QString await_resume() const { return m_result->error; }

private:
    struct Result {
        bool done = false;
        QString error;
    };

    std::function<void(RoomDone)> m_start;
    std::shared_ptr<Result> m_result = std::make_shared<Result>();
};

inline DoneAwaiter awaitDone(std::function<void(RoomDone)> start)
{
    return DoneAwaiter(std::move(start));
}

} // namespace roomcall
