/*
 * Shows a description in a rounded box and opens the web links clicked in it. The widget paints
 * only the box; the child ExpandableText draws the text and handles expanding. Its linkActivated
 * signal leads to open(), which turns the link's text into an address and hands it to the opener
 * function.
 */
#include "components/text/match_description.h"

#include "components/style/app_style.h"
#include "components/text/expandable_text.h"
#include "components/text/web_links.h"
#include "platform/app_log.h"

#include <QDesktopServices>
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
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("matchDescription"));
    m_text->setObjectName(QStringLiteral("matchDescriptionText"));
    m_text->setTextFont(style::bodyFont(kFontSize));
    // The colours carry their alpha in the top byte, which QColor keeps only through fromRgba().
    m_text->setColour(QColor::fromRgba(kText));
    m_text->setLineHeight(kLineHeight);
    m_text->setLineLimit(kCollapsedLines);
    m_text->setWebLinksShown(true);
    connect(m_text, &ExpandableText::linkActivated, this, &MatchDescription::open);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->addWidget(m_text);
}

void MatchDescription::setText(const QString &text)
{
    m_text->setText(text);
}

// open() calls the function unchecked, so it must hold a callable.
void MatchDescription::setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    m_openUrl = std::move(opener);
}

void MatchDescription::open(const QString &linkText)
{
    // An empty result covers every text that is not an http or https address, so the opener gets
    // no other scheme.
    const QUrl url = webLinkUrl(linkText);
    // The log names no address: it is part of somebody's text.
    if (url.isEmpty()) {
        appLog().warning(QStringLiteral("MatchDescription: a link that is no web address was not opened"));
        return;
    }
    if (!m_openUrl(url))
        appLog().error(QStringLiteral("MatchDescription: could not open a link of the description"));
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
    // Inset by half a pixel so that the 1-pixel border, centred on the path, fills whole pixels:
    // its left edge covers 0 to 1.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(box, QColor::fromRgba(kBox));
    painter.setPen(QPen(QColor::fromRgba(kBorder), 1));
    painter.drawPath(box);
}
