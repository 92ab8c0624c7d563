#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Painting shared by the room's controls and tiles.
namespace roompaint {

// a at t = 0, b at t = 1, channel by channel (alpha too).
QColor mix(const QColor &a, const QColor &b, qreal t);
// A round control's outline and fill: faint white at rest, tints of its colour when active.
void setControlPenAndBrush(QPainter &painter, const QColor &colour, qreal activeness);
// The glow its parent paints behind a control, gone at rest.
QColor controlGlow(const QColor &colour, qreal activeness);
// A soft glow around a rounded shape, fading out over blur pixels. Painted by the parent
// behind its child, so that it may spread past the child's own rectangle.
void paintGlow(QPainter &painter, const QRectF &shape, qreal radius, const QColor &colour, qreal blur);
// A focus ring just inside a rounded shape.
void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius);

} // namespace roompaint
