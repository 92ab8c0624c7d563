/*
 * Works out the colours and draws the glows of controls that slide between rest and active, and
 * the ring that marks focus. An activeness of 0 gives the resting look and 1 the active one. The
 * two drawing functions save and restore the painter, whereas setControlPenAndBrush leaves its pen
 * and brush in place for the shape the caller draws next.
 */
#include "screens/room/room_paint.h"

#include "components/style/app_style.h"

#include <QPainter>

namespace roompaint {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    const auto channel = [t](qreal from, qreal to) { return from + (to - from) * t; };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(channel(a.alphaF(), b.alphaF())));
}

void setControlPenAndBrush(QPainter &painter, const QColor &colour, qreal activeness)
{
    QColor fill = colour;
    fill.setAlphaF(0.15f);
    QColor border = colour;
    border.setAlphaF(0.5f);
    painter.setPen(QPen(mix(style::withOpacity(style::colour::white, 0.10), border, activeness), 1));
    painter.setBrush(mix(style::withOpacity(style::colour::white, 0.06), fill, activeness));
}

QColor controlGlow(const QColor &colour, qreal activeness)
{
    QColor glow = colour;
    glow.setAlphaF(float(0.25 * activeness));
    return glow;
}

void paintGlow(QPainter &painter, const QRectF &shape, qreal radius, const QColor &colour, qreal blur)
{
    if (colour.alpha() == 0 || blur <= 0)
        return;
    constexpr int kSteps = 8;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Rings from the outside in, each adding a little: the sum fades with the distance.
    for (int step = kSteps; step >= 1; --step) {
        const qreal spread = blur * step / kSteps;
        QColor ring = colour;
        // The rings overlap, so their alphas build up towards the shape. With a colour alpha of
        // 0.25, the outermost ring (step 8) gets 0.25 * 2/8 * 1/8, about 0.008, and the innermost
        // (step 1) 0.0625.
        ring.setAlphaF(float(colour.alphaF() * 2.0 / kSteps * (1.0 - qreal(step - 1) / kSteps)));
        painter.setBrush(ring);
        const QRectF grown = shape.adjusted(-spread, -spread, spread, spread);
        painter.drawRoundedRect(grown, radius + spread, radius + spread);
    }
    painter.restore();
}

void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(style::colour::white), 2));
    // A 2 pixel pen straddles its path, so the path moves in by 1 to keep the stroke inside the
    // shape, and the radius shrinks with it.
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.restore();
}

} // namespace roompaint
