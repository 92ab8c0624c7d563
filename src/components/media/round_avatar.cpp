/*
 * Draws the content of a round avatar, either a picture clipped to a circle or a letter, with a
 * painter the caller supplies.
 */
#include "components/media/round_avatar.h"

#include "components/style/app_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace roundavatar {

void paintPicture(QPainter &painter, const QRectF &avatar, const QPixmap &picture)
{
    QPainterPath circle;
    circle.addEllipse(avatar);
    painter.save();
    painter.setClipPath(circle);
    // Stretched to the whole rectangle, whatever the picture's proportions.
    painter.drawPixmap(avatar.toRect(), picture);
    painter.restore();
}

// The pen and font stay changed on the painter afterwards; an empty name draws no letter.
void paintInitial(QPainter &painter, const QRectF &avatar, const QString &name, int pixelSize)
{
    painter.setPen(QColor::fromRgba(style::colour::white));
    painter.setFont(style::bodyFont(pixelSize, QFont::Bold));
    painter.drawText(avatar, Qt::AlignCenter, name.left(1).toUpper());
}

} // namespace roundavatar
