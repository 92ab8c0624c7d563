/*
 * Paints the whole header with QPainter, without child widgets or a layout: a tinted icon box at
 * the left, the title and subtitle beside it, and a one-pixel rule below. The icon and its colour
 * are fixed at construction, while setTexts replaces both strings and asks for a repaint. The size
 * hints do not depend on the texts, so new texts need no new layout.
 */
#include "screens/settings/settings_header.h"

#include "components/style/app_style.h"
#include "components/text/display_text.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int iconBox = 52;
constexpr int iconSize = 24;
constexpr int titleSize = 26;
constexpr int subtitleSize = 14;
constexpr int ruleGap = 20;

} // namespace

SettingsHeader::SettingsHeader(AppIcon icon, QRgb colour, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(colour)
{
    setObjectName(QStringLiteral("settings_header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsHeader::setTexts(const QString &title, const QString &subtitle)
{
    m_title = title;
    m_subtitle = subtitle;
    // The title exists only as painted text, so assistive tools learn it from this name.
    setAccessibleName(title);
    update();
}

QSize SettingsHeader::sizeHint() const
{
    // 52 for the icon box, 20 for the gap and 1 for the rule make 73, exactly as far down as
    // paintEvent draws.
    return {400, iconBox + ruleGap + 1};
}

QSize SettingsHeader::minimumSizeHint() const
{
    return {200, iconBox + ruleGap + 1};
}

void SettingsHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, iconBox, iconBox);
    QPainterPath rounded;
    rounded.addRoundedRect(box, style::radius::iconBox, style::radius::iconBox);
    painter.fillPath(rounded, style::withOpacity(m_colour, 0.10));
    const qreal inset = (iconBox - iconSize) / 2.0;
    paintIcon(painter, box.adjusted(inset, inset, -inset, -inset), m_icon, QColor(m_colour));

    const qreal textLeft = iconBox + 16;
    const QFont titleFont = style::bodyFont(titleSize, QFont::Bold);
    const QFont subtitleFont = style::bodyFont(subtitleSize);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // Title and subtitle are centred on the icon box as one block; without a subtitle the gap of 4
    // drops out too and the title is centred alone.
    const qreal textHeight = titleMetrics.height() + (m_subtitle.isEmpty() ? 0 : 4 + subtitleMetrics.height());
    qreal y = (iconBox - textHeight) / 2.0;
    QFont spaced = titleFont;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    painter.setFont(spaced);
    painter.setPen(QColor(style::colour::white));
    const qreal textWidth = width() - textLeft;
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(displayText(m_title), Qt::ElideRight, textWidth));
    if (!m_subtitle.isEmpty()) {
        y += titleMetrics.height() + 4;
        painter.setFont(subtitleFont);
        painter.setPen(style::withOpacity(style::colour::white, 0.40));
        painter.drawText(QRectF(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(displayText(m_subtitle), Qt::ElideRight, textWidth));
    }

    QLinearGradient rule(0, 0, width(), 0);
    rule.setColorAt(0, style::withOpacity(m_colour, 0.70));
    // Only the opacity falls and the hue stays; on a header 400 wide the rule has faded out at x =
    // 260.
    rule.setColorAt(0.65, style::withOpacity(m_colour, 0));
    rule.setColorAt(1, style::withOpacity(m_colour, 0));
    painter.fillRect(QRectF(0, iconBox + ruleGap, width(), 1), rule);
}
