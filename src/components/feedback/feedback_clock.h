#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Time source of the toasts' auto-close: real timers in the application, a
// clock moved by hand in tests.
class FeedbackClock
{
public:
    using Callback = std::function<void()>;

    virtual ~FeedbackClock() = default;
    // Monotonic time; only differences matter.
    virtual std::chrono::milliseconds now() const = 0;
    // Runs the callback once after the delay, on the UI thread; returns an id for cancel.
    virtual int schedule(std::chrono::milliseconds delay, Callback callback) = 0;
    // Cancelling an id that ran or never existed does nothing.
    virtual void cancel(int id) = 0;
};

// The clock over Qt's timers.
std::shared_ptr<FeedbackClock> systemFeedbackClock();
