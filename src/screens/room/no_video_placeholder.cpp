/*
 * Paints one icon in the middle of the widget, scaled with its size, and lets mouse events through
 * to what lies beneath.
 */
#include "screens/room/no_video_placeholder.h"

#include "components/style/app_icons.h"
#include "screens/room/room_style.h"

#include <QPainter>

NoVideoPlaceholder::NoVideoPlaceholder(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("noVideoPlaceholder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NoVideoPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tile of 200 by 100 gives a side of 30 and a box starting at 85, 35.
    const qreal side = 0.3 * qMin(width(), height());
    const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    paintIcon(painter, box, AppIcon::videocamOff, QColor::fromRgba(roomstyle::colour::accentBlue));
}
