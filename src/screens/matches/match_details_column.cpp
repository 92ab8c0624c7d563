/*
 * Builds the read-only view of a match and the small parts that other pieces of the dialog share:
 * headings, rules and rows with an icon. The column creates its widgets once, and setMatch() and
 * setOwner() then fill them independently and in either order. Parts that have nothing to show, an
 * empty description or an unknown owner, are hidden and not removed, so a later call can bring
 * them back. The free functions return widgets that belong to nobody until a layout or a parent
 * takes them.
 */
#include "screens/matches/match_details_column.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/i18n/language_follower.h"
#include "components/media/network_avatar.h"
#include "components/text/expandable_text.h"
#include "screens/matches/match_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr auto kDatePattern = "yyyy-MM-dd HH:mm";

// Plain text is forced because QLabel otherwise guesses the format, and a title that contains tags
// would be drawn as rich text. The label wraps, so a long title makes the column taller and not
// wider.
QLabel *plainLabel(int pixelSize, QFont::Weight weight = QFont::Normal, QRgb colour = style::colour::white)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style::bodyFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

} // namespace

QLabel *matchDialogHeading(QWidget *parent)
{
    QLabel *heading = plainLabel(style::fontSize::family, QFont::Bold);
    // With the default null parent, the heading gets its parent from the layout it is added to.
    heading->setParent(parent);
    heading->setAlignment(Qt::AlignCenter);
    // The larger font only tells the eye that this is a heading. This call carries the same to
    // assistive technology.
    markAsHeading(heading);
    return heading;
}

QWidget *matchDialogRule(Qt::Orientation orientation)
{
    auto *rule = new QFrame;
    rule->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    rule->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 40);"));
    return rule;
}

// The row takes ownership of the content through its layout. Callers that need to hide the content
// together with its icon have to keep the returned row, as the column does for the description.
QWidget *matchIconRow(AppIcon icon, QWidget *content)
{
    auto *row = new QWidget;
    auto *iconLabel = new QLabel(row);
    // Drawn for the pixel ratio of the screen, so that the icon stays sharp when one layout unit
    // covers several pixels. The row has no parent yet at this point, so the ratio is the one a
    // fresh widget reports.
    iconLabel->setPixmap(
        iconPixmap(icon, style::size::fieldIcon, QColor::fromRgba(style::colour::grey), row->devicePixelRatioF()));
    iconLabel->setFixedSize(style::size::fieldIcon, style::size::fieldIcon);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::spacing::m);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    layout->addWidget(content, 1);
    return row;
}

// Takes shared ownership of the image cache, so it stays available for as long as the column may
// load an avatar. Most widgets start without a parent and get one from the layouts below.
MatchDetailsColumn::MatchDetailsColumn(std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_images(std::move(images))
    , m_heading(matchDialogHeading())
    , m_title(plainLabel(style::fontSize::field, QFont::DemiBold))
    , m_date(plainLabel(style::fontSize::field))
    , m_descriptionRow(nullptr)
    , m_description(new ExpandableText)
    , m_admin(matchDialogHeading())
    , m_ownerCard(new QWidget)
    , m_ownerAvatar(new NetworkAvatar(matchstyle::size::ownerAvatar / 2))
    , m_ownerName(plainLabel(style::fontSize::field, QFont::DemiBold))
    , m_ownerUsername(plainLabel(style::fontSize::caption, QFont::Normal, style::colour::grey))
{
    setObjectName(QStringLiteral("matchDetailsColumn"));
    m_title->setObjectName(QStringLiteral("detailsTitle"));
    m_date->setObjectName(QStringLiteral("detailsDate"));
    m_description->setObjectName(QStringLiteral("detailsDescription"));
    m_description->setLineLimit(matchstyle::size::detailsLines);
    m_description->setTextFont(style::bodyFont(style::fontSize::field));
    m_ownerCard->setObjectName(QStringLiteral("detailsOwner"));
    m_ownerName->setObjectName(QStringLiteral("detailsOwnerName"));
    m_ownerAvatar->setFixedSize(matchstyle::size::ownerAvatar, matchstyle::size::ownerAvatar);
    m_admin->setText(QStringLiteral("Admin")); // the same in both languages
    // Set in the body and not in the initialiser list, where m_description, declared after the
    // row, would not exist yet.
    m_descriptionRow = matchIconRow(AppIcon::description, m_description);

    auto *ownerTexts = new QVBoxLayout;
    ownerTexts->setSpacing(2);
    ownerTexts->addWidget(m_ownerName);
    ownerTexts->addWidget(m_ownerUsername);
    auto *ownerRow = new QHBoxLayout(m_ownerCard);
    ownerRow->setContentsMargins(0, 0, 0, 0);
    ownerRow->setSpacing(style::spacing::m);
    ownerRow->addWidget(m_ownerAvatar);
    ownerRow->addLayout(ownerTexts, 1);
    // The heading above stays visible, and the card appears once setOwner() has someone to show.
    m_ownerCard->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::spacing::l);
    layout->addWidget(m_heading);
    layout->addWidget(matchIconRow(AppIcon::label, m_title));
    layout->addWidget(matchIconRow(AppIcon::dateRange, m_date));
    layout->addWidget(m_descriptionRow);
    layout->addWidget(matchDialogRule());
    layout->addWidget(m_admin);
    layout->addWidget(m_ownerCard);
    // Takes up the spare height, so the rows stay packed at the top of a tall page.
    layout->addStretch(1);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

// The conversion can move the day as well as the hour: 22:30 UTC reads 00:30 on the following day
// at UTC+2.
QString MatchDetailsColumn::dateText(const QDateTime &date)
{
    return date.toLocalTime().toString(QString::fromLatin1(kDatePattern));
}

void MatchDetailsColumn::setMatch(const MatchData &match)
{
    m_title->setText(match.title);
    m_date->setText(dateText(match.date));
    m_description->setText(match.description);
    // Hides the whole row, since an empty text alone would leave its icon standing.
    m_descriptionRow->setVisible(!match.description.isEmpty());
}

void MatchDetailsColumn::setOwner(std::optional<MatchOwnerCard> owner)
{
    // Visibility is set before the early return, so passing no owner hides a card shown earlier.
    // The old texts stay in the hidden card and are replaced by the next owner.
    m_ownerCard->setVisible(owner.has_value());
    if (!owner)
        return;
    m_ownerName->setText(owner->name);
    m_ownerUsername->setText(owner->username);
    m_ownerAvatar->setName(owner->name);
    m_ownerAvatar->setImage(m_images, QUrl(owner->thumb));
    // A screen reader gets the card as one phrase, in the form "Name @username", while the visible
    // label shows the username without the sign.
    m_ownerCard->setAccessibleName(owner->name + QStringLiteral(" @") + owner->username);
}

void MatchDetailsColumn::retranslate()
{
    // Only this heading changes here. The other texts are data of the match or the owner, and the
    // admin heading is fixed.
    m_heading->setText(appTexts().utils().details());
}
