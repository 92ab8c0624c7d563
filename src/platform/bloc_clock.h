#pragma once

#include <chrono>
#include <memory>

// Time source of the state holders' throttles. Tests hand in a clock they move by hand.
class BlocClock
{
public:
    virtual ~BlocClock() = default;
    // Monotonic milliseconds; only differences matter.
    virtual std::chrono::milliseconds now() const = 0;
};

// The monotonic clock every state holder uses unless given another one.
std::shared_ptr<const BlocClock> steadyBlocClock();
