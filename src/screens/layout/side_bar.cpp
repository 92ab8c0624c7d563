/*
 * Builds the bar's column and passes state down to its rows and presses up as signals, without
 * touching a router or a bloc itself. The width drives the look: a resize leads to
 * applyExpanded(), which tells the rows only when the label threshold is crossed. The room and LAN
 * rows begin as hidden placeholders that replaceSlot() can swap at any time, so their active flags
 * are kept here and not only in the widgets. Both m_items and the tab chain depend on the order of
 * creation and layout.
 */
#include "screens/layout/side_bar.h"

#include "components/i18n/language_follower.h"
#include "components/navigation/side_nav_item.h"
#include "components/style/app_icons.h"
#include "models/route_names.h"
#include "screens/layout/chat_nav_item.h"
#include "screens/layout/layout_style.h"
#include "screens/layout/logout_row.h"
#include "screens/layout/side_bar_slot.h"

#include <QVBoxLayout>

namespace {
// The navigation items stand 5 px in, so their icons share the centre line
// of the collapsed bar with the avatar and the power icon.
constexpr int kItemInset = 5;

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

SideBar::SideBar(SideBarUserTile::ImageLoader loadImage, QWidget *parent)
    : QWidget(parent)
    , m_tile(new SideBarUserTile(std::move(loadImage), this))
    , m_room(new SideBarSlot(AppIcon::videocam, layoutstyle::colour::roomAccent, QString(), this))
    , m_lan(new SideBarSlot(AppIcon::lan, layoutstyle::colour::roomAccent, QString(), this))
    , m_logout(new LogoutRow(this))
{
    setObjectName(QStringLiteral("sideBar"));
    m_room->setObjectName(QStringLiteral("sidebarRoomControls"));
    m_lan->setObjectName(QStringLiteral("sidebarLanIndicator"));
    m_room->hide();
    m_lan->hide();

    m_top = new QVBoxLayout;
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(0);
    m_top->addWidget(m_tile);
    m_top->addWidget(m_room);
    m_top->addWidget(m_lan);

    const auto addItem = [this](SideNavItem *item, const char *name) {
        item->setObjectName(latin(name));
        // Ignored makes the layout disregard the item's preferred width, so a long label cannot
        // ask for more room than the collapsed bar has.
        item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(item, &SideNavItem::pushRequested, this, &SideBar::pushRequested);
        // The position matters: retranslate() addresses the items by index, so adding or moving
        // one means changing the indexes there too.
        m_items.push_back(item);
    };
    addItem(new SideNavItem(AppIcon::home, QString(), latin(routes::homeUser), this), "sideNavHome");
    addItem(new SideNavItem(AppIcon::bolt, QString(), latin(routes::newMatch), this), "sideNavNewMatch");
    addItem(new SideNavItem(AppIcon::gamepad, QString(), latin(routes::matches), this), "sideNavMatches");
    m_chat = new ChatNavItem(latin(routes::chat), this);
    addItem(m_chat, "sideNavChat");
    addItem(new SideNavItem(AppIcon::settings, QString(), latin(routes::settings), this), "sideNavSettings");
    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(kItemInset, 0, 0, 0);
    middle->setSpacing(0);
    for (SideNavItem *item : m_items)
        middle->addWidget(item);

    connect(m_logout, &LogoutRow::clicked, this, &SideBar::logoutRequested);

    auto *column = new QVBoxLayout(this);
    // Keeps the layout from imposing a minimum size on the bar, so that the frame can set it to 80
    // px whatever the rows would like.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, style::spacing::xl, 0, style::spacing::xl);
    column->setSpacing(0);
    column->addLayout(m_top);
    // Equal stretches above and below share the spare height, which keeps the items between the
    // top group and the logout row.
    column->addStretch(1);
    column->addLayout(middle);
    column->addStretch(1);
    column->addWidget(m_logout);

    orderTabs();
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // Collapsed until its frame says otherwise.
    resize(layoutstyle::size::sideBarCollapsed, height());
    // 80 is not above 160, which agrees with the initial m_expanded, so this normally returns
    // early and the rows keep their own starting state.
    applyExpanded();
}

void SideBar::retranslate()
{
    const TextCatalog &texts = appTexts();
    // Index 3 is the chat item, set through m_chat below, hence the jump from 2 to 4.
    m_items[0]->setLabel(texts.header().home());
    m_items[1]->setLabel(texts.header().match());
    m_items[2]->setLabel(texts.matches().title());
    // The chat item's label is the same in every language.
    m_chat->setLabel(QStringLiteral("Chat"));
    m_items[4]->setLabel(texts.header().settings());
    m_room->setTitle(texts.liveRoom().matchRoomTitle());
    m_lan->setTitle(texts.lan().virtualLan());
}

void SideBar::setCurrentLocation(const QString &location)
{
    for (SideNavItem *item : m_items)
        item->setCurrentLocation(location);
}

void SideBar::setUnreadChats(int unreadChats)
{
    m_chat->setUnreadChats(unreadChats);
}

void SideBar::setRoomActive(bool active)
{
    // Remembered so that a control installed later starts with the right visibility.
    m_roomActive = active;
    m_room->setVisible(active);
}

void SideBar::setLanActive(bool active)
{
    m_lanActive = active;
    m_lan->setVisible(active);
}

void SideBar::setProfile(const QString &name, const QString &image, UserAvailability availability)
{
    m_tile->setProfile(name, image, availability);
}

// current is a reference to m_room or m_lan, so assigning it redirects the member itself. Null or
// the slot already in place changes nothing, which also prevents deleting the widget that is about
// to be kept.
void SideBar::replaceSlot(SideBarSlot *&current, SideBarSlot *replacement, bool active)
{
    if (!replacement || replacement == current)
        return;
    replacement->setParent(this);
    replacement->setObjectName(current->objectName());
    // Swapped in place, so the new control takes the old one's position under the tile. The old
    // one is deleted later, from the event loop, in case one of its own handlers is still running.
    m_top->replaceWidget(current, replacement);
    current->deleteLater();
    current = replacement;
    // The newcomer missed any earlier expand calls, and applyExpanded() would not repeat them
    // until the next crossing.
    current->setExpanded(m_expanded);
    current->setVisible(active);
    orderTabs();
}

void SideBar::orderTabs()
{
    // Top to bottom as laid out: the logout row is made before the items, and a
    // replaced slot joins the focus chain at its end.
    QList<QWidget *> chain{m_tile, m_room, m_lan};
    for (SideNavItem *item : m_items)
        chain << item;
    chain << m_logout;
    // Each call links one widget behind the one before it, so the pairs must run front to back:
    // nine widgets make eight links.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void SideBar::setRoomControls(SideBarSlot *controls)
{
    replaceSlot(m_room, controls, m_roomActive);
}

void SideBar::setLanIndicator(SideBarSlot *indicator)
{
    replaceSlot(m_lan, indicator, m_lanActive);
}

void SideBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyExpanded();
}

void SideBar::applyExpanded()
{
    // The comparison is strict: 160 px still counts as collapsed, 161 px as expanded. On the way
    // from 80 to 250 px the labels therefore switch once, partway through.
    const bool expanded = width() > layoutstyle::size::sideBarLabelThreshold;
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_tile->setExpanded(expanded);
    m_room->setExpanded(expanded);
    m_lan->setExpanded(expanded);
    for (SideNavItem *item : m_items)
        item->setExpanded(expanded);
    m_logout->setExpanded(expanded);
}
