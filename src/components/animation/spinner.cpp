/*
 * Paints a turning arc over a faint ring, and supplies the clock that drives it. SpinnerClock
 * loops an animation without end, stores each value as the phase and then emits phaseChanged.
 * Spinner answers that signal with a repaint, in which it passes the phase to paintSpinnerArc;
 * showing and hiding the widget start and stop its clock.
 */
#include "components/animation/spinner.h"

#include "components/style/app_style.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

void paintSpinnerArc(QPainter &painter, const QRectF &rect, qreal phase, const QColor &colour, qreal strokeWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so half a stroke of inset keeps the ring inside rect.
    const qreal inset = strokeWidth / 2;
    const QRectF ring = rect.adjusted(inset, inset, -inset, -inset);
    QColor track = colour;
    track.setAlphaF(colour.alphaF() * 0.15f);
    painter.setPen(QPen(track, strokeWidth));
    painter.drawEllipse(ring);
    // The arc grows and shrinks between 40 and 270 degrees as it turns.
    const qreal span = 40 + 230 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    // Two whole turns per phase, so phase 1 meets phase 0 without a jump. At phase 0.25 the start
    // is -180 and the span 155 degrees.
    const qreal start = -phase * 720;
    QPen pen(colour, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive; the minus signs
    // make it turn clockwise.
    painter.drawArc(ring, int(start * 16), int(-span * 16));
    painter.restore();
}

SpinnerClock::SpinnerClock(QObject *parent)
    : QObject(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // One phase holds two turns of the arc, hence twice the time of a single turn.
    m_animation->setDuration(int(style::duration::spinnerTurn.count()) * 2);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        emit phaseChanged();
    });
}

void SpinnerClock::setRunning(bool running)
{
    // Stopping leaves m_phase at its last value; the next start runs from 0 again.
    if (running && m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
    else if (!running)
        m_animation->stop();
}

bool SpinnerClock::running() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

Spinner::Spinner(QWidget *parent, int diameter, qreal strokeWidth)
    : QWidget(parent)
    , m_clock(new SpinnerClock(this))
    , m_colour(QColor::fromRgba(style::colour::blue))
    , m_diameter(diameter)
    , m_stroke(strokeWidth)
{
    setObjectName(QStringLiteral("spinner"));
    connect(m_clock, &SpinnerClock::phaseChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0, m_diameter, m_diameter);
    paintSpinnerArc(painter, area, m_clock->phase(), m_colour, m_stroke);
}

void Spinner::showEvent(QShowEvent *event)
{
    m_clock->setRunning(true);
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_clock->setRunning(false);
    QWidget::hideEvent(event);
}
