/*
 * Supplies the default clock: now() counts from the steady clock's arbitrary start, wallNow() from
 * the system clock's epoch, both cut to whole milliseconds. Callers share one stateless instance,
 * built on first use.
 */
#include "platform/bloc_clock.h"

namespace {

class SteadyBlocClock final : public BlocClock
{
public:
    std::chrono::milliseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    std::chrono::milliseconds wallNow() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
    }
};

} // namespace

std::shared_ptr<const BlocClock> steadyBlocClock()
{
    static const auto clock = std::make_shared<SteadyBlocClock>();
    return clock;
}
