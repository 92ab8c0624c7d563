/*
 * Paints a band with two single-line texts on the left and the buttons on the right. setRows keeps
 * the full title and game name, and elide writes a version cut to the labels' current width. The
 * same cut runs again on each resize, from the stored texts rather than from what the labels show.
 * The match and the game are also passed on to the details button when there is one.
 */
#include "screens/matches/match_header.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/text/display_text.h"
#include "screens/matches/match_details_dialog.h"
#include "screens/matches/match_details_button.h"
#include "screens/matches/match_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

void tint(QLabel *label, QRgb colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    // Titles and names are shown literally, even when they contain markup.
    label->setTextFormat(Qt::PlainText);
    // The label is cut by hand; its hint must not widen the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

} // namespace

MatchHeader::MatchHeader(MatchDetailsButton *details, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_gameName(new QLabel(this))
    , m_share(new IconButton(AppIcon::share, this))
    , m_details(details)
{
    setObjectName(QStringLiteral("matchHeader"));
    m_title->setObjectName(QStringLiteral("matchTitle"));
    m_gameName->setObjectName(QStringLiteral("matchGameName"));
    m_share->setObjectName(QStringLiteral("matchShare"));
    QFont titleFont = style::bodyFont(matchstyle::size::titleFont, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, matchstyle::size::titleSpacing);
    m_title->setFont(titleFont);
    tint(m_title, style::colour::white);
    markAsHeading(m_title);
    m_gameName->setFont(style::bodyFont(style::fontSize::body));
    tint(m_gameName, matchstyle::colour::gameName);
    m_share->setColour(QColor::fromRgba(matchstyle::colour::share));
    m_share->setIconSize(matchstyle::size::headerIcon);
    connect(m_share, &IconButton::clicked, this, &MatchHeader::shareRequested);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(style::spacing::xxs);
    texts->addWidget(m_title);
    texts->addWidget(m_gameName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(matchstyle::size::headerSide, matchstyle::size::headerTopBottom,
                            matchstyle::size::headerSide, matchstyle::size::headerTopBottom);
    row->setSpacing(style::spacing::s);
    row->addLayout(texts, 1);
    row->addWidget(m_share, 0, Qt::AlignVCenter);
    // The details button is optional. It is made by the caller, and becoming a child here means it
    // is deleted with the header.
    if (m_details) {
        m_details->setParent(this);
        row->addWidget(m_details, 0, Qt::AlignVCenter);
    }
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void MatchHeader::setRows(const MatchData &match, const GameData &game)
{
    m_titleText = match.title;
    m_gameText = game.name;
    // Assistive tools get the full text, because the label itself may hold a shortened one.
    m_title->setAccessibleName(m_titleText);
    m_gameName->setAccessibleName(m_gameText);
    if (m_details)
        m_details->setRows(match, game);
    elide();
}

void MatchHeader::retranslate()
{
    m_share->setDescription(appTexts().share().title());
}

void MatchHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(matchstyle::colour::headerBox));
    // The line takes the last pixel row: in a band 56 high it is at y 55.
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(matchstyle::colour::rule));
}

void MatchHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt hands a resize to the layout before this handler runs, so the labels already have their
    // new widths here.
    elide();
}

void MatchHeader::elide()
{
    // The cut starts from the stored texts, so letters lost in a narrow window come back when it
    // widens. Cutting the label's own text would lose them for good.
    for (auto [label, text] : {std::pair{m_title, &m_titleText}, std::pair{m_gameName, &m_gameText}}) {
        // Not laid out yet: the whole text, cut at the first real width.
        if (label->width() <= 1)
            label->setText(displayText(*text));
        else
            label->setText(label->fontMetrics().elidedText(displayText(*text), Qt::ElideRight, label->width()));
    }
}
