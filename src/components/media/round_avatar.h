#pragma once

#include <QRectF>
#include <QString>

class QPainter;
class QPixmap;

// What the list rows paint in their round avatars.
namespace roundavatar {

// The picture cut to the circle of the rectangle.
void paintPicture(QPainter &painter, const QRectF &avatar, const QPixmap &picture);
// The name's first letter, upper case, bold and white, centred in the rectangle.
void paintInitial(QPainter &painter, const QRectF &avatar, const QString &name, int pixelSize);

} // namespace roundavatar
