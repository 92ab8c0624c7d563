/*
 * Builds the menu from a list of items, one card each, and places header and cards by hand instead
 * of with a layout. A click on a card passes its item's route to the navigation's push callback.
 * The list is built anew for every language change and handed to the existing cards by position,
 * so cards and connections survive. The height computed for the parent layout and the geometry set
 * on resize use the same gaps and card heights and must be changed together.
 */
#include "screens/settings/settings_menu.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "models/route_names.h"
#include "components/forms/first_field_focus.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_header.h"

#include <algorithm>

namespace {

constexpr int headerGap = 36;
constexpr int cardGap = 20;
constexpr QRgb profileColour = 0xFF5B9BFF;
constexpr QRgb platformsColour = 0xFFED1C24;
constexpr QRgb mediaColour = 0xFF4CAF50;
constexpr QRgb feedbackColour = 0xFF5B9BFF;

// Reads the texts at the time of the call, so a new call after a language change gives the new
// wording. The order decides both the place on screen and which card retranslate updates, so it
// must be the same on each call.
QList<SettingsItem> menuItems()
{
    const TextCatalog &texts = appTexts();
    const auto route = [](const char *path) { return QString::fromLatin1(path); };
    return {
        {AppIcon::personOutline, texts.profile().you(), texts.profile().youSubtitle(), route(routes::editProfile),
         profileColour},
        {AppIcon::gamepadOutline, texts.profile().platforms(), texts.profile().platformsSubtitle(),
         route(routes::userPlatforms), platformsColour},
        // The media card stays English in every language.
        {AppIcon::microphoneOutline, QStringLiteral("Media Settings"),
         QStringLiteral("Configure camera and microphone"), route(routes::mediaSettings), mediaColour},
        {AppIcon::feedbackOutline, texts.reports().feedback(), texts.reports().feedbackSubtitle(),
         route(routes::reports), feedbackColour},
    };
}

} // namespace

SettingsMenu::SettingsMenu(SettingsNavigation navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_header(new SettingsHeader(AppIcon::settings, profileColour, this))
{
    setObjectName(QStringLiteral("settings_menu"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QList<SettingsItem> items = menuItems();
    QWidget *previous = nullptr;
    for (const SettingsItem &item : items) {
        auto *card = new SettingsCard(item, this);
        // The name ends in the last part of the route: "/a/b" would give "settings_card_b".
        card->setObjectName(QStringLiteral("settings_card_") + item.route.section(u'/', -1));
        // The route is read from the card at the click, not captured here, so it follows whatever
        // setItem stored last. An unset push callback makes the click do nothing.
        connect(card, &SettingsCard::clicked, this, [this, card] {
            if (m_navigation.push)
                m_navigation.push(card->item().route);
        });
        if (previous)
            setTabOrder(previous, card);
        previous = card;
        m_cards << card;
    }
    focusFirstFieldOnOpen(this, this);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void SettingsMenu::retranslate()
{
    m_header->setTexts(appTexts().header().settings());
    const QList<SettingsItem> items = menuItems();
    for (int i = 0; i < m_cards.size() && i < items.size(); ++i)
        m_cards[i]->setItem(items[i]);
}

int SettingsMenu::heightForWidth(int) const
{
    // Rounds up, so an odd last card still gets a row: 3 cards and 4 cards both give 2 rows, with
    // one gap between them. The first card's height stands for all of them.
    const int rows = int((m_cards.size() + 1) / 2);
    const int cardHeight = m_cards.isEmpty() ? 0 : m_cards.first()->sizeHint().height();
    return m_header->sizeHint().height() + headerGap + rows * cardHeight + std::max(0, rows - 1) * cardGap;
}

QSize SettingsMenu::sizeHint() const
{
    return {800, heightForWidth(800)};
}

QSize SettingsMenu::minimumSizeHint() const
{
    return {420, heightForWidth(420)};
}

void SettingsMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCards(width());
}

void SettingsMenu::layoutCards(int width)
{
    m_header->setGeometry(0, 0, width, m_header->sizeHint().height());
    // At a width of 800 each card is 390 wide and the right column starts at 410.
    const int cardWidth = (width - cardGap) / 2;
    int y = m_header->sizeHint().height() + headerGap;
    for (int i = 0; i < m_cards.size(); ++i) {
        SettingsCard *card = m_cards[i];
        const int height = card->sizeHint().height();
        card->setGeometry(i % 2 == 0 ? 0 : cardWidth + cardGap, y, cardWidth, height);
        // Only the right-hand card ends a row, so y stays put for the left one.
        if (i % 2 == 1)
            y += height + cardGap;
    }
}
