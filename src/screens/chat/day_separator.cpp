/*
 * Measures and paints the centred label pill that stands above a day's messages. height() gives
 * the room to reserve, pill() the place inside it, and paint() draws into that rectangle.
 * Measuring and painting both take labelFont(), so the text fits its pill.
 */
#include "screens/chat/day_separator.h"

#include "components/style/app_style.h"
#include "screens/chat/chat_style.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 4;
constexpr int kRadius = 12;

QFont labelFont()
{
    return style::bodyFont(chatstyle::smallFont, QFont::Medium);
}

} // namespace

DaySeparator::DaySeparator(QString label)
    : m_label(std::move(label))
{
}

QSize DaySeparator::pillSize() const
{
    const QFontMetrics metrics(labelFont());
    return QSize(metrics.horizontalAdvance(m_label) + 2 * kPadX, metrics.height() + 2 * kPadY);
}

int DaySeparator::height() const
{
    return pillSize().height() + 2 * chatstyle::separatorMargin;
}

QRect DaySeparator::pill(int width, int top) const
{
    const QSize size = pillSize();
    // A 100 wide pill in a 400 wide row starts at 150. One wider than the row overhangs both
    // sides.
    return QRect(QPoint((width - size.width()) / 2, top + chatstyle::separatorMargin), size);
}

void DaySeparator::paint(QPainter &painter, const QRect &pill) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(chatstyle::separatorFill));
    painter.drawRoundedRect(pill, kRadius, kRadius);
    painter.setPen(QColor::fromRgba(chatstyle::separatorText));
    painter.setFont(labelFont());
    painter.drawText(pill, Qt::AlignCenter, m_label);
}
