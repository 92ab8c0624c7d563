/*
 * Paints one of three tinted icons in a fixed-size square: two come from the icon font through
 * paintIcon(), and the info shape is drawn by hand as a filled circle with a mark in m_mark.
 */
#include "components/feedback/feedback_icon.h"

#include "components/style/app_icons.h"

#include <QPainter>

FeedbackIcon::FeedbackIcon(Shape shape, QRgb colour, int size, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_colour(colour)
    , m_mark(0xFFFFFFFF)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FeedbackIcon::setMarkColour(QRgb colour)
{
    m_mark = colour;
    update();
}

void FeedbackIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(m_colour);
    const qreal s = qMin(width(), height());
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    switch (m_shape) {
    case Shape::warning: paintIcon(painter, box, AppIcon::warning, colour); return;
    case Shape::check: paintIcon(painter, box, AppIcon::checkCircle, colour); return;
    case Shape::info: break;
    }
    // The icon font's set has no "i" glyph: a circle with the mark drawn on it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // At size 22 the inset is 1.76 on each side, which leaves a circle about 18.5 wide.
    painter.drawEllipse(box.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08));
    painter.setPen(QPen(QColor::fromRgba(m_mark), s * 0.1, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(box.center().x(), box.top() + s * 0.45), QPointF(box.center().x(), box.top() + s * 0.7));
    // With the round-capped pen still set, a point comes out as a dot 0.1 s across, above the
    // stem.
    painter.drawPoint(QPointF(box.center().x(), box.top() + s * 0.3));
}
