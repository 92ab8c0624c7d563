/*
 * Joins the side bar, the top bar and the page stack into one frame and keeps them in step with
 * the blocs and the router. Each bloc's stateChanged leads to one refresh method, which reads the
 * current state and pushes it into the side bar; user actions travel the other way, as signals
 * that become router calls or a sign-out. m_framed is the shared switch: refreshProfile() sets it,
 * and the padding, the geometry and the Escape key depend on it. The constructor connects first
 * and then runs every refresh once, because state that was there beforehand sends no signal.
 */
#include "screens/layout/main_layout.h"
#include "platform/alive_check.h"

#include "blocs/chat/user_chats_bloc.h"
#include "blocs/lan/lan_session_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/session/session_lifecycle.h"
#include "components/i18n/language_follower.h"
#include "i18n/language_settings.h"
#include "platform/app_log.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "models/route_names.h"
#include "router/router.h"
#include "screens/layout/layout_style.h"
#include "screens/layout/side_bar.h"
#include "screens/layout/side_bar_frame.h"
#include "screens/layout/sidebar_lan_indicator.h"
#include "screens/room/sidebar_room_controls.h"
#include "screens/layout/top_bar.h"
#include "services/sockets_service.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Uses no member of MainLayout, so the spawned task does not depend on the widget staying alive.
QCoro::Task<> followDeviceLanguage()
{
    co_await LanguageSettings::instance().useDeviceLanguage();
}

NotificationsContext notificationsContext(const MainLayoutParts &parts, Router &router)
{
    NotificationsContext context;
    context.bloc = parts.notifications;
    context.invoke = NotificationsContext::invokeThrough(parts.sockets);
    context.router = &router;
    context.loadImage = parts.loadImage;
    return context;
}

} // namespace

MainLayoutParts MainLayoutParts::fromLocator()
{
    MainLayoutParts parts;
    parts.userProfile = serviceLocator().findShared<UserProfileBloc>();
    parts.userChats = serviceLocator().findShared<UserChatsBloc>();
    parts.liveKit = serviceLocator().findShared<LiveKitBloc>();
    parts.lanSession = serviceLocator().findShared<LanSessionBloc>();
    parts.notifications = serviceLocator().findShared<NotificationsBloc>();
    parts.sockets = serviceLocator().findShared<SocketsService>();
    // The lambda holds its own shared_ptr, so the cache lives as long as any copy of the loader.
    // With no cache registered, loadImage stays empty.
    if (const std::shared_ptr<NetworkImageCache> images = serviceLocator().findShared<NetworkImageCache>())
        parts.loadImage = [images](QUrl url) { return images->localFile(std::move(url)); };
    return parts;
}

int contentPadding(const QString &path)
{
    // These are prefixes, so "/match/42" gets 0 through the first entry. The chat route below is
    // compared as a whole, so a longer path that merely begins with it is not caught there.
    static const QLatin1String bare[] = {QLatin1String("/match/"), QLatin1String(routes::userChat),
                                         QLatin1String("/user/"), QLatin1String(routes::newMatch)};
    if (path == QLatin1String(routes::chat))
        return 0;
    for (const QLatin1String &prefix : bare) {
        if (path.startsWith(prefix))
            return 0;
    }
    return layoutstyle::size::contentPadding;
}

// The initialisers build on each other in the order the header declares the members: m_parts must
// be filled before the side bar and top bar read it, m_sideBar must exist before m_frame takes it,
// and m_content before its two children. Reordering the declarations would read members that are
// not yet set.
MainLayout::MainLayout(QStackedWidget *pages, Router &router, MainLayoutParts parts, QWidget *parent)
    : QWidget(parent)
    , m_router(&router)
    , m_parts(std::move(parts))
    , m_sideBar(new SideBar(m_parts.loadImage))
    , m_frame(new SideBarFrame(m_sideBar, this))
    , m_content(new QWidget(this))
    , m_topBar(new TopBar(router, notificationsContext(m_parts, router), m_content))
    , m_pageArea(new QWidget(m_content))
{
    setObjectName(QStringLiteral("mainLayout"));
    // Empty callbacks are filled in here, so later code can call both without testing them.
    if (!m_parts.logout)
        m_parts.logout = [] { return logout(); };
    if (!m_parts.useDeviceLanguage)
        m_parts.useDeviceLanguage = [] { spawn(followDeviceLanguage(), QStringLiteral("MainLayout")); };
    m_parts.useDeviceLanguage();

    m_content->setObjectName(QStringLiteral("mainContent"));
    m_pageArea->setObjectName(QStringLiteral("mainPageArea"));
    auto *pageLayout = new QVBoxLayout(m_pageArea);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(pages);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    column->addWidget(m_pageArea, 1);

    // The router is held in a QPointer and tested on each use, because nothing here keeps it
    // alive.
    connect(m_sideBar, &SideBar::pushRequested, this, [this](const QString &route) {
        if (m_router)
            m_router->push(route);
    });
    connect(m_sideBar->userTile(), &SideBarUserTile::clicked, this, [this] {
        if (m_router)
            m_router->push(QString::fromLatin1(routes::editProfile));
    });
    connect(m_sideBar, &SideBar::logoutRequested, this, [this] { spawn(runLogout(), QStringLiteral("MainLayout")); });
    connect(&router, &Router::locationChanged, this, &MainLayout::refreshLocation);

    if (m_parts.userProfile)
        connect(m_parts.userProfile.get(), &BlocBase::stateChanged, this, &MainLayout::refreshProfile);
    if (m_parts.userChats)
        connect(m_parts.userChats.get(), &BlocBase::stateChanged, this, &MainLayout::refreshChats);
    // Without the bloc the placeholder slot stays in the side bar, and refreshRoom() keeps it
    // hidden.
    if (m_parts.liveKit) {
        m_sideBar->setRoomControls(new SidebarRoomControls(m_parts.liveKit, &router));
        connect(m_parts.liveKit.get(), &BlocBase::stateChanged, this, &MainLayout::refreshRoom);
    }
    if (m_parts.lanSession) {
        m_sideBar->setLanIndicator(new SidebarLanIndicator(m_parts.lanSession));
        connect(m_parts.lanSession.get(), &BlocBase::stateChanged, this, &MainLayout::refreshLan);
    }
    // At this point m_framed is still false, so refreshLocation() sets the padding to 0 in place
    // of the layout's default margins. If the profile is already there, refreshProfile() turns the
    // frame on and repeats the location and placement steps. The final placeChildren() covers the
    // case where it is not, since refreshProfile() then returns early.
    refreshChats();
    refreshRoom();
    refreshLan();
    refreshLocation();
    refreshProfile();
    placeChildren();
    // Presses of the mouse's back button reach whichever widget is under the pointer.
    qApp->installEventFilter(this);
}

// QObject's destructor removes the application-wide event filter and the connections, so nothing
// has to be undone by hand.
MainLayout::~MainLayout() = default;

void MainLayout::refreshProfile()
{
    // A failed profile read still shows the frame, with the failure in the user's tile: without
    // it there would be no way to another page or out of the session.
    const bool loaded
        = m_parts.userProfile && (m_parts.userProfile->state().loaded || m_parts.userProfile->state().failed);
    // Loaded wins over failed: a state with both flags set keeps showing the name and picture.
    // Only a failure with nothing loaded puts the error text in the name's place, with no picture.
    if (m_parts.userProfile) {
        const UserProfileState &state = m_parts.userProfile->state();
        if (state.loaded || !state.failed)
            m_sideBar->setProfile(state.name, state.image, state.availability);
        else
            m_sideBar->setProfile(appTexts().errors().server().networkError(), QString(), state.availability);
    }
    // Compared before m_framed is overwritten, and m_framed is stored before the two calls below,
    // since both read it. A plain profile update, such as a new name, stops at the return and
    // causes no new layout.
    const bool changed = loaded != m_framed;
    m_framed = loaded;
    m_frame->setVisible(loaded);
    m_topBar->setVisible(loaded);
    if (!changed)
        return;
    refreshLocation();
    placeChildren();
}

void MainLayout::refreshChats()
{
    m_sideBar->setUnreadChats(m_parts.userChats ? m_parts.userChats->state().unreadChats : 0);
}

void MainLayout::refreshRoom()
{
    m_sideBar->setRoomActive(m_parts.liveKit && m_parts.liveKit->state().isRoomActive());
}

void MainLayout::refreshLan()
{
    m_sideBar->setLanActive(m_parts.lanSession && m_parts.lanSession->state().isLanActive());
}

void MainLayout::refreshLocation()
{
    // The side bar gets the full location, while the padding is chosen from the path alone.
    const QString location = m_router ? m_router->location() : QString();
    m_sideBar->setCurrentLocation(location);
    // The page alone has no frame and no padding.
    const int padding = m_framed ? contentPadding(m_router ? m_router->path() : QString()) : 0;
    // m_padding starts at -1, which no result equals, so the first call always reaches the layout.
    if (padding == m_padding)
        return;
    m_padding = padding;
    m_pageArea->layout()->setContentsMargins(padding, padding, padding, padding);
}

void MainLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void MainLayout::placeChildren()
{
    // The offset is the collapsed width even while the bar is open, so hovering covers the page
    // but does not reflow it: a 1280 px window gives 1200 px of content at either bar width. A
    // window under 80 px wide gives 0 and not a negative width.
    const int left = m_framed ? layoutstyle::size::sideBarCollapsed : 0;
    m_content->setGeometry(left, 0, qMax(0, width() - left), height());
    m_frame->fitToParent();
}

void MainLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(style::colour::background));
}

void MainLayout::keyPressEvent(QKeyEvent *event)
{
    // Escape left alone by the focused control goes back, as the top bar's arrow does;
    // the arrow shows exactly when there is a page to go back to.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_framed && m_router
        && m_router->canPop()) {
        m_router->pop();
        return;
    }
    // The base class leaves an unused key ignored, so it can go on to the parent widget.
    QWidget::keyPressEvent(event);
}

bool MainLayout::eventFilter(QObject *watched, QEvent *event)
{
    // An application filter sees the events of every object. The cast drops receivers that are not
    // widgets, and isAncestorOf() is true only within the same window, so a press in a separate
    // dialog does not move the page behind it. Returning true consumes the press before the widget
    // under the pointer receives it.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if ((press->buttons() & Qt::BackButton) && widget && (widget == this || isAncestorOf(widget)) && m_router
            && m_router->canPop()) {
            m_router->pop();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> MainLayout::runLogout()
{
    // A second press while a sign-out is running ends here, so two never overlap.
    if (m_loggingOut)
        co_return;
    m_loggingOut = true;
    // Signing out can destroy this widget before the coroutine resumes. Everything needed after
    // the co_await is therefore copied into locals first, and the local signOut also keeps the
    // callable itself alive while its task runs.
    const AliveCheck alive(this);
    QPointer<Router> router = m_router;
    const std::function<QCoro::Task<>()> signOut = m_parts.logout;
    try {
        co_await signOut();
    } catch (...) {
        // The credentials are gone even then; "/" shows whichever side the user is on.
        appLog().error(QStringLiteral("MainLayout: signing out failed: "), std::current_exception());
    }
    // Reached after a failure as well, so the user can try again; the member is written only if
    // the widget still exists.
    if (alive)
        m_loggingOut = false;
    // Outside the alive test on purpose: the navigation needs only the router, not this widget.
    if (router)
        router->go(QString::fromLatin1(routes::root));
}
