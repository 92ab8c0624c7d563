#pragma once

#include "database/live_query.h"

#include <exception>
#include <functional>
#include <memory>

// What a repository stream hands its listener, on the listener's thread. The callbacks
// may be destroyed on the database thread: let them capture values, raw pointers or QPointers.
template<class T>
struct StreamListener {
    std::function<void(T)> onData;
    // An error; whether the stream goes on is said by the operation that opened it.
    std::function<void(std::exception_ptr)> onError;
};

// The listener's handle on a repository stream. The stream runs while the handle
// lives: destroying it (or cancel) stops every further callback, also those of a
// set-up step still under way. Move-only; use it on the thread that opened it.
class WatchStream
{
public:
    struct State {
        LiveQuery live;
        bool ended = false;
    };

    WatchStream() = default;
    explicit WatchStream(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    // Neither cancelled nor ended by an error.
    bool isActive() const { return m_state && !m_state->ended; }
    void cancel() { m_state.reset(); }

private:
    std::shared_ptr<State> m_state;
};
