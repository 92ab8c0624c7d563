#include "components/lists/near_end_watcher.h"

#include <QScrollBar>

#include <algorithm>

bool isScrolledNearEnd(int value, int maximum, bool reversed)
{
    if (maximum <= 0)
        return false;
    const qint64 scaled = qint64(value) * 10;
    return reversed ? scaled <= qint64(maximum) : scaled >= qint64(maximum) * 9;
}

NearEndWatcher::NearEndWatcher(QScrollBar *bar, QObject *parent)
    : QObject(parent)
    , m_bar(bar)
    , m_maximum(bar->maximum())
{
    m_repeat.setSingleShot(true);
    connect(&m_repeat, &QTimer::timeout, this, &NearEndWatcher::askAgain);
    connect(bar, &QScrollBar::valueChanged, this, &NearEndWatcher::check);
    connect(bar, &QScrollBar::rangeChanged, this, &NearEndWatcher::onRangeChanged);
}

void NearEndWatcher::setReversed(bool reversed)
{
    if (reversed == m_reversed)
        return;
    m_reversed = reversed;
    m_armed = true;
}

void NearEndWatcher::setSuspended(bool suspended)
{
    m_suspended = suspended;
    if (!suspended)
        check();
}

void NearEndWatcher::setEndReached(bool reached)
{
    if (reached == m_endReached)
        return;
    m_endReached = reached;
    // A holder that has more again (a reset, another conversation) is a new end to arrive at.
    if (!reached)
        m_armed = true;
    check();
}

void NearEndWatcher::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        m_armed = true;
    check();
}

void NearEndWatcher::setContentCount(int rows)
{
    if (rows == m_rows)
        return;
    if (rows > m_rows)
        m_armed = true;
    m_rows = rows;
    check();
}

void NearEndWatcher::setRepeatPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    m_firstPause = first;
    m_longestPause = std::max(first, longest);
    m_pause = first;
}

void NearEndWatcher::onRangeChanged(int, int maximum)
{
    // More rows: the end the user sits at is a new one to arrive at.
    if (maximum > m_maximum)
        m_armed = true;
    m_maximum = maximum;
    check();
}

bool NearEndWatcher::mayAsk() const
{
    return m_bar && !m_suspended && m_shown && !m_endReached;
}

bool NearEndWatcher::isAtEnd() const
{
    if (m_bar->maximum() <= m_bar->minimum())
        return m_rows > 0;
    return isScrolledNearEnd(m_bar->value(), m_bar->maximum(), m_reversed);
}

void NearEndWatcher::check()
{
    if (!m_bar || m_suspended)
        return;
    if (!mayAsk()) {
        m_repeat.stop();
        return;
    }
    if (!isAtEnd()) {
        m_armed = true;
        m_repeat.stop();
        return;
    }
    if (!m_armed) {
        // Resting in the zone (back from a suspension): the next ask stays due.
        if (!m_repeat.isActive())
            m_repeat.start(m_pause);
        return;
    }
    m_armed = false;
    m_pause = m_firstPause;
    // Started before the signal: what its receivers do (an end reached, a new page) may stop it.
    m_repeat.start(m_pause);
    emit nearEnd();
}

void NearEndWatcher::askAgain()
{
    // Whatever lifts a suspension, a hiding or the end looks again itself.
    if (!mayAsk())
        return;
    if (!isAtEnd()) {
        m_armed = true;
        return;
    }
    m_pause = std::min(m_pause * 2, m_longestPause);
    m_repeat.start(m_pause);
    emit nearEnd();
}
