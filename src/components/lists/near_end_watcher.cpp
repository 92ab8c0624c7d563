#include "components/lists/near_end_watcher.h"

#include <QScrollBar>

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

void NearEndWatcher::onRangeChanged(int, int maximum)
{
    // More rows: the end the user sits at is a new one to arrive at.
    if (maximum > m_maximum)
        m_armed = true;
    m_maximum = maximum;
    check();
}

void NearEndWatcher::check()
{
    if (m_suspended || !m_bar)
        return;
    if (!isScrolledNearEnd(m_bar->value(), m_bar->maximum(), m_reversed)) {
        m_armed = true;
        return;
    }
    if (!m_armed)
        return;
    m_armed = false;
    emit nearEnd();
}
