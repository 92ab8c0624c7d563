#pragma once

#include "lan/daemon_client.h"

#include <coroutine>
#include <functional>

namespace daemonrpc {

// Awaits one call of the daemon's client: start is handed the done that resumes the awaiting
// coroutine on the UI thread with the call's reply. Kept as a named value, never built inside
// the co_await expression (GCC 12).
template<typename Response>
class ReplyAwaiter
{
public:
    using Start = std::function<void(Done<Response>)>;

    explicit ReplyAwaiter(Start start)
        : m_start(std::move(start))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_start([this, handle](const Reply<Response> &reply) {
            m_reply = reply;
            handle.resume();
        });
    }
    Reply<Response> await_resume() { return std::move(m_reply); }

private:
    Start m_start;
    Reply<Response> m_reply;
};

} // namespace daemonrpc
