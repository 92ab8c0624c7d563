/*
 * Paints a round red button with a white icon and leaves the handling of presses to
 * QAbstractButton. It has no active state, so its colours and glowColour() are constant and only
 * the focus ring varies.
 */
#include "screens/room/leave_call_button.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "screens/room/room_paint.h"
#include "screens/room/room_style.h"

#include <QPainter>

LeaveCallButton::LeaveCallButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("roomLeaveButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void LeaveCallButton::retranslate()
{
    // The button shows no text, so the translated words go into the tool tip and the accessible
    // name.
    const QString text = appTexts().liveRoom().controls().leaveCall();
    setToolTip(text);
    setAccessibleName(text);
}

QSize LeaveCallButton::sizeHint() const
{
    return {roomstyle::size::controlButton, roomstyle::size::controlButton};
}

QColor LeaveCallButton::glowColour() const
{
    return style::withOpacity(roomstyle::colour::red, 0.4);
}

void LeaveCallButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the circle's smoothed edge, and the ring that follows the same
    // circle, off the widget's border.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::withOpacity(roomstyle::colour::red, 0.85));
    painter.drawEllipse(circle);
    const qreal icon = roomstyle::size::controlIcon;
    paintIcon(painter, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
              AppIcon::callEnd, Qt::white);
    // Painted last, so that the circle's fill does not cover it.
    if (hasFocus())
        roompaint::paintFocusRing(painter, circle, circle.width() / 2);
}
