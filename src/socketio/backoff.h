#pragma once

#include <chrono>
#include <functional>

namespace socketio {

// Reconnection delays as the reference socket.io client computes them: the
// base delay doubled per attempt, spread by the randomisation factor, capped.
class Backoff
{
public:
    // random: a source of numbers in [0, 1); the global generator when empty.
    Backoff(std::chrono::milliseconds min, std::chrono::milliseconds max, double jitter,
            std::function<double()> random = {});

    // The delay before the next attempt; counts the attempt.
    std::chrono::milliseconds duration();
    void reset() { m_attempts = 0; }
    int attempts() const { return m_attempts; }

private:
    std::chrono::milliseconds m_min;
    std::chrono::milliseconds m_max;
    double m_jitter;
    std::function<double()> m_random;
    int m_attempts = 0;
};

} // namespace socketio
