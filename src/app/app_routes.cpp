/*
 * Builds the application's route table and sets up a router with it. Signed-out pages stand
 * outside the shell, each in an auth frame, while signed-in pages are nested in a shell route
 * whose frame is the main layout. The page factories run on navigation and take the router, path
 * parameters and extra from the RouteState they are given, so the table itself is tied to no
 * router. configureAppRouter installs the table, the redirect, the error page and the log
 * redactor, then adds the observers.
 */
#include "app/app_routes.h"

#include "app/app_auth_context.h"
#include "app/app_match_room.h"
#include "app/app_settings_context.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "models/chat_user.h"
#include "models/route_names.h"
#include "platform/app_log.h"
#include "platform/service_locator.h"
#include "repositories/repository_hub.h"
#include "router/new_match_route_extra.h"
#include "screens/auth/auth_scaffold.h"
#include "screens/auth/login_page.h"
#include "screens/auth/recover_password_page.h"
#include "screens/auth/register_page.h"
#include "screens/auth/reset_password_page.h"
#include "screens/auth/welcome_page.h"
#include "screens/browse/matches_page.h"
#include "screens/chat/chat_page.h"
#include "screens/chat/user_chat_page.h"
#include "screens/dev/dev_page.h"
#include "screens/friends/friendships_page.h"
#include "screens/games/game_page.h"
#include "screens/games/platform_games_page.h"
#include "screens/games/search_game_page.h"
#include "screens/home/home_page.h"
#include "screens/layout/error_page.h"
#include "screens/layout/main_layout.h"
#include "screens/matches/match_page.h"
#include "screens/matches/match_route_page.h"
#include "screens/new_match/new_match_page.h"
#include "screens/notifications/notifications_page.h"
#include "screens/people/user_profile_page.h"
#include "screens/people/user_search_page.h"
#include "screens/platforms/platforms_page.h"
#include "screens/room/live_room_page.h"
#include "screens/settings/edit_profile_page.h"
#include "screens/settings/media_settings_page.h"
#include "screens/settings/reports_page.h"
#include "screens/settings/settings_page.h"
#include "screens/settings/user_platforms_page.h"
#include "services/sockets_service.h"

#include <QPointer>

namespace {

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Shortens the table entries below. A null name leaves the route's name empty, for routes reached
// by location alone. Children give their paths without the parent's, as ":id" does under the
// platforms route.
RouteDef route(const char *path, const char *name, PageFactory build, std::vector<RouteDef> children = {})
{
    return RouteDef{text(path), name ? text(name) : QString(), std::move(build), std::move(children)};
}

// An empty page that is left at once for another location.
QWidget *leaveFor(const RouteState &state, const char *location)
{
    // This navigates from inside a page factory, which still has to return a widget; hence the
    // empty page. Its zero size keeps it from showing anything, and its object name lets it be
    // found.
    state.router->go(text(location));
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("leaving"));
    empty->setFixedSize(0, 0);
    return empty;
}

// The chat partner a route carries; an extra of any other kind names none.
std::optional<ChatUser> chatPartner(const RouteState &state)
{
    // The type is compared exactly because QVariant::value gives a default-constructed ChatUser
    // when it cannot convert, and an absent extra would then look like a partner with empty
    // fields. An absent extra has an invalid type, so it ends here as well.
    if (state.extra.metaType() != QMetaType::fromType<ChatUser>())
        return std::nullopt;
    return state.extra.value<ChatUser>();
}

// Reads both parts of the path: the platform has to be a whole number, while the game is handed on
// as text.
QWidget *buildGameRoute(const RouteState &state)
{
    bool isNumber = false;
    const int platform = state.pathParameter(QStringLiteral("platform")).toInt(&isNumber);
    // toInt reports failure for empty text, for text such as "12x" and for numbers beyond the
    // range of int. All of these lead to the signed-in home page instead of a game page.
    if (!isNumber)
        return leaveFor(state, routes::homeUser);
    // A number that is no platform's RAWG id: the page cannot be built.
    const PlatformId id = platformIdFromId(platform);
    return new GamePage(id, state.pathParameter(QStringLiteral("game")), BrowseContext::fromLocator(*state.router));
}

// The match page once the stored sign-in token has been read.
QWidget *buildMatchRoute(const RouteState &state)
{
    // The page is built after the token read, when this RouteState may be gone. So the id is
    // copied out of it, and the router is held by a QPointer that turns null if the router is
    // destroyed meanwhile.
    QPointer<Router> router(state.router);
    const QString id = state.pathParameter(QStringLiteral("id"));
    return new MatchRoutePage(&readTokenOrStopSockets, [router, id]() -> QWidget * {
        // Nothing can be navigated any more, but the builder still owes a widget.
        if (!router)
            return new QWidget;
        MatchPageParts parts = MatchPageParts::fromLocator(*router);
        // The slots are filled in here, after fromLocator, because the room's card needs this
        // router. The check above means the pointer is not null.
        parts.room.roomSlots = appMatchRoomSlots(router.data());
        return new MatchPage(id, std::move(parts));
    });
}

// The platform travels as the route's extra, not in its path. Opened by its location alone, the
// route has no platform to search in, so it leaves for the new-match page.
QWidget *buildSearchGameRoute(const RouteState &state)
{
    const std::optional<int> platform = state.optionalExtra<int>();
    if (!platform)
        return leaveFor(state, routes::newMatch);
    return new SearchGamePage(NewMatchContext::fromLocator(*state.router), *platform);
}

// A signed-out page in its frame; the page is built over the context of the
// router that shows it.
template<typename Build>
PageFactory authPage(bool showBack, bool scrollable, Build build)
{
    // The three settings are captured by value because the factory outlives this call. Each page
    // built gets a context of its own, which lives until the lambda returns: the page must copy
    // what it keeps. The frame takes the same navigation as the page, so its back button and the
    // page's links act on one router.
    return [showBack, scrollable, build](const RouteState &state) -> QWidget * {
        const AuthPageContext context = appAuthPageContext(*state.router);
        return new AuthScaffold(build(context, state), showBack, scrollable, context.navigation);
    };
}

std::vector<RouteDef> signedOutRoutes()
{
    // One factory serves two routes, the root and the named welcome location. Its frame has no
    // back button, whereas the other signed-out pages have one.
    const auto welcome = authPage(false, true, [](const AuthPageContext &context, const RouteState &) {
        return new WelcomePage(context.navigation);
    });
    return {
        route("/", nullptr, welcome),
        route(routes::welcome, routes::names::welcome, welcome),
        route(routes::login, routes::names::login,
              authPage(true, true,
                       [](const AuthPageContext &context, const RouteState &) { return new LoginPage(context); })),
        route(routes::registerPage, routes::names::registerPage,
              authPage(true, false,
                       [](const AuthPageContext &context, const RouteState &) { return new RegisterPage(context); })),
        route(routes::recoverPassword, routes::names::recoverPassword,
              authPage(
                  true, true,
                  [](const AuthPageContext &context, const RouteState &) { return new RecoverPasswordPage(context); })),
        route(routes::resetPassword, nullptr,
              authPage(true, true,
                       [](const AuthPageContext &context, const RouteState &state) {
                           // The reset token is part of the location itself, which is why
                           // configureAppRouter redacts locations before they are logged or passed
                           // on.
                           return new ResetPasswordPage(context, state.pathParameter(QStringLiteral("token")));
                       })),
    };
}

// A settings page over the context of the router that shows it.
template<typename Page>
PageFactory settingsPage()
{
    // Page must be constructible from the settings context alone. A page that needs more, like the
    // media settings, has its own build function.
    return [](const RouteState &state) -> QWidget * { return new Page(appSettingsPageContext(*state.router)); };
}

// The media settings over the process's media choices; its preview's camera tracks come from
// the live room's client, both made when the page first opens.
QWidget *buildMediaSettingsPage(const RouteState &)
{
    // The bloc's lookup sits inside the lambda, so it happens when the page asks for the room's
    // clients and not while the arguments are put together.
    return new MediaSettingsPage(serviceLocator().getShared<MediaSettingsBloc>(),
                                 [] { return serviceLocator().get<LiveKitBloc>().roomClients(); });
}

std::vector<RouteDef> signedInRoutes()
{
    // These routes share one shell frame, so moving between them changes the page inside it. Most
    // factories hand the router to a context, which gives the page its way to navigate.
    std::vector<RouteDef> shell{
        route(routes::homeUser, routes::names::homeUser,
              [](const RouteState &state) { return new HomePage(HomePageParts::fromLocator(*state.router)); }),
        route(routes::chat, routes::names::chat,
              [](const RouteState &state) {
                  // Without a ChatUser in the extra the page gets an empty optional and has to
                  // open with no partner chosen. The user chat route below works the same way.
                  return new ChatPage(ChatContext::fromLocator(state.router), chatPartner(state));
              }),
        route(routes::userChat, routes::names::userChat,
              [](const RouteState &state) {
                  return new UserChatPage(ChatContext::fromLocator(state.router), chatPartner(state));
              }),
        route(routes::search, routes::names::search,
              [](const RouteState &state) { return new UserSearchPage(PeopleContext::fromLocator(state.router)); }),
        route(routes::friendships, routes::names::friendships,
              [](const RouteState &state) { return new FriendshipsPage(FriendsContext::fromLocator(state.router)); }),
        route(routes::platforms, routes::names::platforms, [](const RouteState &) { return new PlatformsPage; },
              {route(":id", routes::names::platformGames,
                     [](const RouteState &state) {
                         // The id is passed on as text; unlike buildGameRoute, this factory does
                         // not check that it is a number.
                         return new PlatformGamesPage(state.pathParameter(QStringLiteral("id")),
                                                      BrowseContext::fromLocator(*state.router));
                     })}),
        route(routes::notifications, routes::names::notifications,
              [](const RouteState &state) {
                  return new NotificationsPage(NotificationsContext::fromLocator(state.router));
              }),
        route(routes::matches, routes::names::matches,
              [](const RouteState &state) { return new MatchesPage(BrowseContext::fromLocator(*state.router)); }),
        route(routes::userProfile, nullptr,
              [](const RouteState &state) {
                  return new UserProfilePage(state.pathParameter(QStringLiteral("id")),
                                             PeopleContext::fromLocator(state.router));
              }),
        route(routes::room, routes::names::room,
              [](const RouteState &state) { return new LiveRoomPage(RoomViewContext::fromLocator(state.router)); }),
        route(routes::settings, routes::names::settings, settingsPage<SettingsPage>(),
              {route("edit-profile", routes::names::editProfile, settingsPage<EditProfilePage>()),
               route("platforms", routes::names::userPlatforms, settingsPage<UserPlatformsPage>()),
               route("reports", routes::names::reports, settingsPage<ReportsPage>()),
               route("media", routes::names::mediaSettings, &buildMediaSettingsPage)}),
        route(routes::newMatch, routes::names::newMatch,
              [](const RouteState &state) { return new NewMatchPage(NewMatchContext::fromLocator(*state.router)); },
              {route("match", nullptr,
                     [](const RouteState &state) {
                         // The game and the platform picked on the parent page travel in the
                         // extra; the path "match" carries neither.
                         const NewMatchRouteExtra extra = state.extraAs<NewMatchRouteExtra>();
                         return new NewMatchFormPage(NewMatchContext::fromLocator(*state.router), extra.game,
                                                     extra.platformId);
                     })}),
        route(routes::match, nullptr, &buildMatchRoute),
        route(routes::game, routes::names::game, &buildGameRoute),
        route(routes::searchGame, routes::names::searchGame, &buildSearchGameRoute),
    };
    shell.push_back(route(routes::dev, nullptr,
                          [](const RouteState &) { return new DevPage(RepositoryHub::instance().database()); }));
    return shell;
}

} // namespace

// Keeps the two groups apart: signed-out routes go directly into the table, signed-in ones under
// the shell route. The frame factory is a parameter so that a caller can put another frame around
// the same pages.
RouteTable appRouteTable(ShellFrameFactory shellFrame)
{
    RouteTable table;
    table.routes = signedOutRoutes();
    table.shell = ShellRouteDef{std::move(shellFrame), signedInRoutes()};
    return table;
}

// The stack of pages comes from the router; the layout is built around it and takes the same
// router for its own navigation.
QWidget *appShellFrame(QStackedWidget *pages, Router &router)
{
    return new MainLayout(pages, router, MainLayoutParts::fromLocator());
}

// Each field of setup may be left empty: the frame, token reader and error page then fall back to
// the application's own, and without breadcrumbs no second observer is added. The setup is taken
// by value, so its functions can be moved into the router.
void configureAppRouter(Router &router, AppRouterSetup setup)
{
    ShellFrameFactory shellFrame = setup.shellFrame ? std::move(setup.shellFrame) : ShellFrameFactory(&appShellFrame);
    router.setRoutes(appRouteTable(std::move(shellFrame)));
    // This is the same reader that the match route uses, so by default the redirect and that page
    // judge a sign-in by one source.
    TokenReader readToken = setup.readToken ? std::move(setup.readToken) : TokenReader(&readTokenOrStopSockets);
    router.setRedirect(makeAuthRedirect(std::move(readToken)));
    router.setErrorPageBuilder(setup.errorPage ? std::move(setup.errorPage) : Router::ErrorPageBuilder(&appErrorPage));
    router.setLogRedactor(&redactLocation);
    router.addObserver([](const RouteChange &change) {
        // An observer receives the location as it is, so it has to redact it itself. The redactor
        // set on the router does not change what observers are given.
        appLog().info(QStringLiteral("Router: ") + routeActionName(change.action) + QLatin1Char(' ')
                      + redactLocation(change.location));
    });
    if (setup.breadcrumbs) {
        // Breadcrumbs leave the machine: they carry no reset token either.
        router.addObserver([breadcrumbs = std::move(setup.breadcrumbs)](const RouteChange &change) {
            // The change arrives as a const reference, so a copy is edited. Both locations need
            // redacting: on the way from the reset page to the login page, the token is in
            // previousLocation, not in location.
            RouteChange shown = change;
            shown.location = redactLocation(change.location);
            shown.previousLocation = redactLocation(change.previousLocation);
            breadcrumbs(shown);
        });
    }
}

// Used when setup names no other error page. The page's callback goes to the root location, and
// does nothing if the router has been destroyed while the page is still open.
QWidget *appErrorPage(const QString &details, Router &router)
{
    QPointer<Router> target(&router);
    return new ErrorPage(details, [target] {
        if (target)
            target->go(QString::fromLatin1(routes::root));
    });
}
