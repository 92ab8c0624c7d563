#pragma once

#include <chrono>
#include <memory>

// Time sources of the state holders: a monotonic one for throttles and a wall clock for
// rules that compare epoch times (a list's age). Tests hand in a clock they move by hand.
class BlocClock
{
public:
    virtual ~BlocClock() = default;
    // Monotonic milliseconds; only differences matter.
    virtual std::chrono::milliseconds now() const = 0;
    // Milliseconds since the Unix epoch; may jump when the system time is set.
    virtual std::chrono::milliseconds wallNow() const = 0;
};

// The clocks every state holder uses unless given others.
std::shared_ptr<const BlocClock> steadyBlocClock();
