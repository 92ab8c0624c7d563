/*
 * Draws a segment that sweeps from left to right over a faint track, placed by the phase of a
 * SpinnerClock. The clock is started on show and stopped on hide, and each phase change asks for a
 * repaint.
 */
#include "components/animation/linear_progress.h"

#include "components/animation/spinner.h"
#include "components/style/app_style.h"

#include <QPainter>

namespace {

constexpr int kHeight = 4;
constexpr qreal kSegment = 0.3; // of the width

} // namespace

LinearProgress::LinearProgress(QWidget *parent)
    : QWidget(parent)
    , m_clock(new SpinnerClock(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_clock, &SpinnerClock::phaseChanged, this, qOverload<>(&QWidget::update));
}

QSize LinearProgress::sizeHint() const
{
    return {100, kHeight};
}

void LinearProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_clock->setRunning(true);
}

void LinearProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clock->setRunning(false);
}

void LinearProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), style::withOpacity(style::scheme::primary, 0.2));
    const qreal width = rect().width();
    // The left edge goes from -kSegment to 1 of the width, so the loop restarts out of sight: at
    // width 100 it is -30 at phase 0, 35 at 0.5 and 100 at 1.
    const qreal start = (m_clock->phase() * (1 + kSegment) - kSegment) * width;
    // Cut to the bar's ends: a start of -17 at width 100 paints 0 to 13.
    const QRectF segment(qMax<qreal>(0, start), 0, qMin(width, start + kSegment * width) - qMax<qreal>(0, start),
                         height());
    painter.fillRect(segment, QColor::fromRgba(style::scheme::primary));
}
