#include "components/text/match_description.h"

#include "components/style/app_style.h"
#include "components/text/expandable_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr QRgb kBox = 0x1F000000; // black at 12 %
constexpr QRgb kBorder = 0x0DFFFFFF; // white at 5 %
constexpr QRgb kText = 0xB3FFFFFF; // white at 70 %
constexpr qreal kRadius = 16;
constexpr int kPadding = style::spacing::xxl;
constexpr int kCollapsedLines = 8;
constexpr int kFontSize = style::fontSize::field;
constexpr qreal kLineHeight = 1.5;

} // namespace

MatchDescription::MatchDescription(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(new ExpandableText(text, this))
{
    setObjectName(QStringLiteral("matchDescription"));
    m_text->setObjectName(QStringLiteral("matchDescriptionText"));
    m_text->setTextFont(style::bodyFont(kFontSize));
    m_text->setColour(QColor::fromRgba(kText));
    m_text->setLineHeight(kLineHeight);
    m_text->setLineLimit(kCollapsedLines);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->addWidget(m_text);
}

void MatchDescription::setText(const QString &text)
{
    m_text->setText(text);
}

QString MatchDescription::text() const
{
    return m_text->text();
}

void MatchDescription::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(box, QColor::fromRgba(kBox));
    painter.setPen(QPen(QColor::fromRgba(kBorder), 1));
    painter.drawPath(box);
}
