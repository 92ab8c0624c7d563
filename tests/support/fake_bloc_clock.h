#pragma once

#include "platform/bloc_clock.h"

// A state-holder clock that moves only when a test moves it.
class FakeBlocClock final : public BlocClock
{
public:
    std::chrono::milliseconds now() const override { return m_now; }
    void set(std::chrono::milliseconds now) { m_now = now; }
    void advance(std::chrono::milliseconds by) { m_now += by; }

private:
    std::chrono::milliseconds m_now{1000};
};
