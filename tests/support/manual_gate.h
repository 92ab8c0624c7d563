#pragma once

#include <coroutine>
#include <memory>
#include <utility>

// An awaitable that a test opens by hand; the waiting coroutine resumes inside release(),
// so handler runs end exactly when the test says.
struct ManualGate {
    bool open = false;
    std::coroutine_handle<> waiting;

    void release()
    {
        open = true;
        if (auto handle = std::exchange(waiting, {}))
            handle.resume();
    }
};

struct ManualGateAwaiter {
    std::shared_ptr<ManualGate> gate;

    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiting = handle; }
    void await_resume() const noexcept {}
};
