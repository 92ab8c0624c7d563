/*
 * Paints one rounded path twice, first filled and then stroked in the colour given at
 * construction, so fill and border share the same outline.
 */
#include "components/feedback/alert_card.h"

#include "components/feedback/feedback_style.h"

#include <QPainter>
#include <QPainterPath>

AlertCard::AlertCard(QRgb borderColour, QWidget *parent)
    : QWidget(parent)
    , m_border(borderColour)
{
    setObjectName(QStringLiteral("alertCard"));
}

void AlertCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half its width would be cut off at the widget's edge
    // without this inset.
    const qreal inset = feedbackstyle::dialogBorderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, feedbackstyle::dialogRadius, feedbackstyle::dialogRadius);
    painter.fillPath(path, QColor::fromRgba(feedbackstyle::dialogBackground));
    painter.setPen(QPen(QColor::fromRgba(m_border), feedbackstyle::dialogBorderWidth));
    painter.drawPath(path);
}
