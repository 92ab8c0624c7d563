/*
 * Draws a fixed-size ring with the percentage in its middle. setValue is the way in: it limits the
 * value, skips repeats, and updates the accessible name together with the picture, both using
 * text(). Mouse events pass through to what lies beneath.
 */
#include "screens/settings/upload_progress_ring.h"

#include "components/style/app_style.h"

#include <QPainter>

namespace {

constexpr int diameter = 80;
constexpr qreal stroke = 6;
constexpr int textSize = 20;
constexpr QRgb ringColour = 0xFF40C4FF; // light blue accent

} // namespace

UploadProgressRing::UploadProgressRing(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("upload_progress_ring"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text());
}

void UploadProgressRing::setValue(int percent)
{
    // Values out of range are limited first, so 120 after 100 counts as no change.
    percent = qBound(0, percent, 100);
    if (percent == m_value)
        return;
    m_value = percent;
    setAccessibleName(text());
    update();
}

QString UploadProgressRing::text() const
{
    return QString::number(m_value) + u'%';
}

QSize UploadProgressRing::sizeHint() const
{
    return {diameter, diameter};
}

void UploadProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the ring is inset by half the stroke: 80 becomes 74, and
    // the outer edge just touches the widget's border.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.30), stroke));
    painter.drawEllipse(ring);
    // At 25 percent the sweep is 360 * 16 * 25 / 100 = 1440, a quarter turn; the minus sign makes
    // it clockwise.
    if (m_value > 0) {
        QPen arc(QColor(ringColour), stroke);
        arc.setCapStyle(Qt::FlatCap);
        painter.setPen(arc);
        // From twelve o'clock, clockwise; Qt counts sixteenths of a degree.
        painter.drawArc(ring, 90 * 16, -int(360.0 * 16 * m_value / 100.0));
    }
    painter.setPen(QColor(style::colour::white));
    painter.setFont(style::bodyFont(textSize, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
