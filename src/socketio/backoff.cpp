/*
 * Computes the wait before each retry from an attempt counter that duration() advances and reset()
 * clears.
 */
#include "socketio/backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace socketio {

Backoff::Backoff(std::chrono::milliseconds min, std::chrono::milliseconds max, double jitter,
                 std::function<double()> random)
    : m_min(min)
    , m_max(max)
    , m_jitter(std::clamp(jitter, 0.0, 1.0))
    , m_random(random ? std::move(random) : [] { return QRandomGenerator::global()->generateDouble(); })
{
}

std::chrono::milliseconds Backoff::duration()
{
    // Past the cap the exponent no longer matters; keep it small so the double stays finite.
    const int exponent = std::min(m_attempts, 60);
    ++m_attempts;
    double ms = double(m_min.count()) * std::pow(2.0, exponent);
    if (m_jitter > 0) {
        const double rand = m_random();
        const double deviation = std::floor(rand * m_jitter * ms);
        // The first decimal of the random number picks the direction: even shortens, odd
        // lengthens. With 1000 ms, jitter 0.5 and 0.75 drawn, the deviation is 375 and the 7 is
        // odd, giving 1375 ms.
        ms = (int(std::floor(rand * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
    }
    // Capped after the spread, so a lengthened delay cannot exceed the maximum either.
    ms = std::min(ms, double(m_max.count()));
    return std::chrono::milliseconds(std::max<qint64>(0, qint64(ms)));
}

} // namespace socketio
