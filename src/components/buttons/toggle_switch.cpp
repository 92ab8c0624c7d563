/*
 * Paints a checkable button as a track with a thumb, taking both positions and colours directly
 * from the checked, enabled and focus states, without an animation between them.
 */
#include "components/buttons/toggle_switch.h"

#include "components/style/app_style.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QRgb colour, QWidget *parent)
    : QAbstractButton(parent)
    , m_colour(QColor::fromRgba(colour))
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return {52, 32};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 52 by 32 the track is 48 by 24 with radius 12.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal radius = track.height() / 2;
    const bool enabled = isEnabled();
    QColor fill = isChecked() ? m_colour : style::withOpacity(style::colour::grey, 0.45);
    // Disabled wins over the checked colour, leaving the thumb's side to show the state.
    if (!enabled)
        fill = style::withOpacity(style::colour::grey, 0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    // A gap of 3 on each side gives a thumb of 18, whose left edge is at 5 when off and 50 - 3 -
    // 18 = 29 when on.
    const qreal thumbSize = track.height() - 6;
    const qreal thumbLeft = isChecked() ? track.right() - 3 - thumbSize : track.left() + 3;
    const QRectF thumb(thumbLeft, track.top() + 3, thumbSize, thumbSize);
    painter.setBrush(enabled ? QColor(Qt::white) : style::withOpacity(style::colour::white, 0.4));
    painter.drawEllipse(thumb);

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(style::colour::blue), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 3, radius + 3);
    }
}
