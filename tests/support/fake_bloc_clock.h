#pragma once

#include "platform/bloc_clock.h"

// State-holder clocks that move only when a test moves them. advance moves both, as time
// passing would; setWall sets the wall clock alone, as a change of the system time would.
class FakeBlocClock final : public BlocClock
{
public:
    std::chrono::milliseconds now() const override { return m_now; }
    std::chrono::milliseconds wallNow() const override { return m_wall; }
    void set(std::chrono::milliseconds now) { m_now = now; }
    void setWall(std::chrono::milliseconds sinceEpoch) { m_wall = sinceEpoch; }
    void advance(std::chrono::milliseconds by)
    {
        m_now += by;
        m_wall += by;
    }

private:
    std::chrono::milliseconds m_now{1000};
    std::chrono::milliseconds m_wall{1'767'225'600'000}; // 2026-01-01 00:00 UTC
};
