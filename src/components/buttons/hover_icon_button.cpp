/*
 * Paints a white icon on a dark round plate and fades the whole button between two opacities.
 * Pointer and focus events choose the target and call fadeTo, whose animation writes m_opacity and
 * asks for a repaint. Either the pointer or the focus is enough to keep the button at full
 * opacity, so each leaving event checks the other condition first.
 */
#include "components/buttons/hover_icon_button.h"

#include "components/style/app_style.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr qreal kAway = 0.5;
constexpr qreal kOver = 1.0;
constexpr qreal kPlate = 0.54;

} // namespace

HoverIconButton::HoverIconButton(AppIcon icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_fade(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_fade->setDuration(int(style::duration::hover.count()));
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
}

void HoverIconButton::setDescription(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

QSize HoverIconButton::sizeHint() const
{
    return {kIcon + 2 * kPadding, kIcon + 2 * kPadding};
}

void HoverIconButton::fadeTo(qreal opacity)
{
    // Starts from the opacity painted now, so turning back halfway does not jump: leaving at 0.8
    // fades from 0.8 to 0.5, over the full duration.
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void HoverIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    fadeTo(kOver);
}

void HoverIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    // A focused button stays lit after the pointer has gone; focusOutEvent then does the fading.
    if (!hasFocus())
        fadeTo(kAway);
}

void HoverIconButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    fadeTo(kOver);
}

void HoverIconButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    if (!underMouse())
        fadeTo(kAway);
}

void HoverIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the colours' own alpha: the plate at rest is 0.5 * 0.54 = 0.27 opaque.
    painter.setOpacity(m_opacity);
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::withOpacity(style::colour::black, kPlate));
    painter.drawEllipse(plate);
    // At the hinted 60 px, 6 px off each side leaves the 48 px icon; another widget size would
    // scale it.
    paintIcon(painter, QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding), m_icon,
              QColor::fromRgba(style::colour::white));
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.8), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Drawn inside the plate, so the ring's stroke is not cut at the widget's edge.
        painter.drawEllipse(plate.adjusted(1, 1, -1, -1));
    }
}
