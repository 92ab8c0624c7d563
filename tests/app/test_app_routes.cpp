/*
 * Runs the app's real route table, redirects and page builders without a server or a system
 * keyring. The fixture fills the service locator with scripted devices, in-memory preferences and
 * a token store the tests control, then configures a fresh router and records its log lines and
 * breadcrumbs. A test may put a token in the store, navigates, and compares the path, the page
 * type and the stack with what the signed-in state calls for. The token is read once into a cache
 * shared by the redirects, so a test must settle the signed-in state before its first navigation
 * or write through the cache afterwards.
 */
#include "app/app_auth_context.h"
#include "app/app_routes.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "room/media_devices.h"
#include "testing/room/scripted_media_devices.h"
#include "testing/room/scripted_room_client_factory.h"
#include "support/memory_preferences_store.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/toast.h"
#include "components/buttons/icon_button.h"
#include "components/buttons/link_button.h"
#include "models/chat_user.h"
#include "models/route_names.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/cached_secure_storage.h"
#include "platform/service_locator.h"
#include "router/new_match_route_extra.h"
#include "screens/browse/matches_page.h"
#include "screens/matches/match_route_page.h"
#include "router/router_error_screen.h"
#include "components/platforms/platform_chip.h"
#include "screens/chat/chat_page.h"
#include "screens/chat/user_chat_page.h"
#include "screens/games/game_page.h"
#include "screens/games/platform_games_page.h"
#include "screens/games/search_game_page.h"
#include "screens/dev/dev_page.h"
#include "screens/friends/friendships_page.h"
#include "screens/new_match/new_match_page.h"
#include "screens/platforms/platforms_page.h"
#include "screens/room/live_room_page.h"
#include "screens/auth/auth_scaffold.h"
#include "screens/auth/login_page.h"
#include "screens/auth/register_page.h"
#include "screens/auth/reset_password_page.h"
#include "screens/auth/welcome_page.h"
#include "screens/home/home_page.h"
#include "screens/notifications/notifications_page.h"
#include "screens/people/user_profile_page.h"
#include "screens/people/user_search_page.h"
#include "screens/layout/error_page.h"
#include "screens/settings/settings_scroll_page.h"
#include "components/buttons/submit_button.h"
#include "services/sockets_service.h"
#include "support/await_task.h"
#include "support/gated_secure_storage.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace {

// A location that opens the route, with the extra its page needs.
struct Sample {
    // The path with its parameters filled in, ready to pass to go().
    QString location;
    QVariant extra;
};

// Swaps each ":name" segment for a value: "/a/:platform/:id" becomes "/a/4/abc". The platform has
// to be a number, since a word in that place sends a signed-in user home instead of opening the
// page. Three routes also need an extra of the right type; the rest get an invalid QVariant.
Sample sampleFor(const QString &pattern)
{
    QStringList parts = pattern.split(QLatin1Char('/'));
    for (QString &part : parts) {
        if (part == QLatin1String(":platform"))
            part = QStringLiteral("4");
        else if (part.startsWith(QLatin1Char(':')))
            part = QStringLiteral("abc");
    }
    Sample sample{parts.join(QLatin1Char('/')), {}};
    if (pattern == QLatin1String(routes::userChat))
        sample.extra
            = QVariant::fromValue(ChatUser{QStringLiteral("u1"), QStringLiteral("Ana"), {}, QStringLiteral("ana")});
    else if (pattern == QLatin1String(routes::newMatchForm))
        sample.extra = QVariant::fromValue(NewMatchRouteExtra{RawgGame{QStringLiteral("Halo"), 7, std::nullopt}, 4});
    else if (pattern == QLatin1String(routes::searchGame))
        sample.extra = QVariant(4);
    return sample;
}

// A signed-out page is named by its class, inside its frame; the others by
// their object name.
QString shown(Router &router)
{
    // Before the first navigation has landed there is no page; the result is then an empty string.
    QWidget *page = router.currentPage();
    if (auto *frame = qobject_cast<AuthScaffold *>(page))
        return QString::fromLatin1(frame->child()->metaObject()->className());
    return page ? page->objectName() : QString();
}

} // namespace

// Each test gets its own store, cache, router and recordings from init(), so the order of tests
// does not matter.
class TestAppRoutes : public QObject
{
    Q_OBJECT

    std::shared_ptr<GatedSecureStorage> store;
    // The cache over the store, and the object registered as the app's secure storage. Writing
    // through it updates the copy the redirects read.
    std::shared_ptr<CachedSecureStorage> storage;
    std::unique_ptr<Router> router;
    QStringList logged;
    // The handle from addObserver(), needed to take the observer off again in cleanup().
    int logObserver = 0;
    // Locations reported by the router's change callback, in order.
    QStringList breadcrumbs;

    // Writes to the store beneath the cache, so it must come before the first navigation. Once the
    // cache has read, even if it found no token, it no longer asks the store and would miss this
    // value.
    void signIn() { store->values.setValue(QStringLiteral("token"), QStringLiteral("t")); }

    // Counts the locations the redirect looked at since the log was last cleared. A navigation
    // that stays put gives 1; "/" sent on to "/welcome" gives 2.
    int redirectLines() const
    {
        return int(logged.filter(QRegularExpression(QStringLiteral("^Redirecting to "))).size());
    }

private slots:
    void init()
    {
        store = std::make_shared<GatedSecureStorage>();
        // A fresh cache per test: it has read nothing yet.
        storage = std::make_shared<CachedSecureStorage>(store);
        // Drops whatever an earlier test registered before the new services go in. They have to be
        // in place before the router starts building pages.
        serviceLocator().reset();
        serviceLocator().registerSingleton<SecureStorage>(storage);
        serviceLocator().registerSingleton<SocketsService>(std::make_shared<SocketsService>(storage));
        // The media page over the scripted devices and room, with preferences in memory.
        auto media = std::make_shared<MediaSettingsBloc>(
            [] { return std::make_shared<MediaDevices>([] { return std::make_unique<ScriptedMediaDevices>(); }); },
            std::make_shared<MemoryPreferencesStore>());
        // The same object is registered here and handed to the room bloc below through the
        // captured pointer, so both work on one set of media settings.
        serviceLocator().registerSingleton<MediaSettingsBloc>(media);
        serviceLocator().registerSingleton<LiveKitBloc>(std::make_shared<LiveKitBloc>(
            [media] { return media; }, [] { return std::make_unique<ScriptedRoomClientFactory>(); },
            std::make_shared<MemoryPreferencesStore>()));
        // Nothing listens there: the reset page's token check fails at once.
        AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), QStringLiteral("http://127.0.0.1:9")}});
        router = std::make_unique<Router>();
        breadcrumbs.clear();
        // The first three settings stay at their defaults; only the change callback is supplied,
        // to collect the breadcrumbs.
        configureAppRouter(*router, AppRouterSetup{{}, {}, {}, [this](const RouteChange &change) {
                                                       breadcrumbs.append(change.location);
                                                   }});
        // Cleared and observed only after the router is configured, so set-up messages never enter
        // a test's counts.
        logged.clear();
        logObserver = appLog().addObserver([this](const AppLogger::Record &record) { logged.append(record.message); });
    }

    void cleanup()
    {
        // The observer appends to this object's list, so it comes off before the teardown below
        // can log anything.
        appLog().removeObserver(logObserver);
        router.reset();
        // Pages waiting for deleteLater() are destroyed here, while the services are still
        // registered; emptying the locator comes last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        serviceLocator().reset();
    }

    void everyRouteSignedOutAndSignedIn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    // Walks the whole route table in one signed-in state. For each route it works out where the
    // redirect should end, navigates, then checks the path, the page class, the shell flag and the
    // log. Because the table is the router's own, a newly added route is covered at once and fails
    // until a page class is named for it below.
    void everyRouteSignedOutAndSignedIn()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            signIn();
        const auto &table = router->routes().routes();
        // Guards against a short or empty table, with which the loop would pass while checking
        // little or nothing.
        QVERIFY(table.size() >= 27);
        for (const RouteMatcher::Route &route : table) {
            const Sample sample = sampleFor(route.pattern);
            const QString path = sample.location;
            const bool signOutPage = isSignOutPage(path);
            // The location stands unless the signed-in state forbids it. Signed out, "/matches"
            // becomes "/welcome" while "/login" stays; signed in, "/matches" stays while "/login"
            // becomes "/home-user". "/" is never a resting place in either state.
            QString expected = path;
            if (!signedIn && (path == QLatin1String("/") || !signOutPage))
                expected = QString::fromLatin1(routes::welcome);
            if (signedIn && (path == QLatin1String("/") || signOutPage))
                expected = QString::fromLatin1(routes::homeUser);
            // Emptied for each route, so the line count below belongs to this navigation alone.
            logged.clear();
            router->go(sample.location, sample.extra);
            QVERIFY2(router->path() == expected, qPrintable(path + QStringLiteral(" ended on ") + router->path()));
            // Every location shows its own page.
            const bool realPage = expected == QLatin1String(routes::welcome) || isSignOutPage(expected);
            // A prefix test, so that the pages below it, such as "/settings/edit-profile", count
            // as settings pages too.
            const bool settingsPage = expected.startsWith(QLatin1String(routes::settings));
            const bool home = expected == QLatin1String(routes::homeUser);
            const bool platforms = expected == QLatin1String(routes::platforms);
            const bool dev = expected == QLatin1String(routes::dev);
            // The people, notifications and new-match pages.
            const bool search = expected == QLatin1String(routes::search);
            const bool notifications = expected == QLatin1String(routes::notifications);
            // The closing slash matters: without it "/user-chat" would be taken for a profile.
            const bool profile = expected.startsWith(QLatin1String("/user/"));
            const bool newMatch = expected == QLatin1String(routes::newMatch);
            const bool newMatchForm = expected == QLatin1String(routes::newMatchForm);
            // Compared by pattern, because the location has its parameter filled in and no longer
            // equals the constant. The pattern is the same when a signed-out visit ends on the
            // welcome page, hence the signedIn condition.
            const bool match = signedIn && route.pattern == QLatin1String(routes::match);
            const bool room = expected == QLatin1String(routes::room);
            // The chat pages and the friends page.
            const bool chat = expected == QLatin1String(routes::chat);
            const bool userChat = expected == QLatin1String(routes::userChat);
            const bool friends = expected == QLatin1String(routes::friendships);
            // The browsing pages: my matches, a game, the game search, a platform's games.
            const bool browsing = expected == QLatin1String(routes::matches)
                || expected.startsWith(QLatin1String("/platform/")) || expected.startsWith(QLatin1String("/platforms/"))
                || expected == QLatin1String(routes::searchGame);
            QWidget *page = router->currentPage();
            // The first flag that is true picks the class to check. A route that matches no flag
            // falls through to false, so it fails here and does not slip by unchecked.
            QVERIFY2(realPage            ? qobject_cast<AuthScaffold *>(page) != nullptr
                         : home          ? qobject_cast<HomePage *>(page) != nullptr
                         : settingsPage  ? qobject_cast<SettingsScrollPage *>(page) != nullptr
                         : platforms     ? qobject_cast<PlatformsPage *>(page) != nullptr
                         : dev           ? qobject_cast<DevPage *>(page) != nullptr
                         : search        ? qobject_cast<UserSearchPage *>(page) != nullptr
                         : notifications ? qobject_cast<NotificationsPage *>(page) != nullptr
                         : profile       ? qobject_cast<UserProfilePage *>(page) != nullptr
                         : newMatch      ? qobject_cast<NewMatchPage *>(page) != nullptr
                         : newMatchForm  ? qobject_cast<NewMatchFormPage *>(page) != nullptr
                         : match         ? qobject_cast<MatchRoutePage *>(page) != nullptr
                         : room          ? qobject_cast<LiveRoomPage *>(page) != nullptr
                         : chat          ? qobject_cast<ChatPage *>(page) != nullptr
                         : userChat      ? qobject_cast<UserChatPage *>(page) != nullptr
                         : friends       ? qobject_cast<FriendshipsPage *>(page) != nullptr
                         : browsing
                         ? (qobject_cast<MatchesPage *>(page) || qobject_cast<GamePage *>(page)
                            || qobject_cast<SearchGamePage *>(page) || qobject_cast<PlatformGamesPage *>(page))
                         : false,
                     qPrintable(path + QStringLiteral(" shows ") + shown(*router)));
            // The shell surrounds the signed-in pages only; the welcome page and the sign-in pages
            // stand outside it.
            QCOMPARE(router->current()->inShell,
                     expected != QLatin1String(routes::welcome) && !isSignOutPage(expected));
            // One line per check: the asked location, then the one redirected to.
            QCOMPARE(redirectLines(), expected == path ? 1 : 2);
            // The expected line goes through the same redaction as the log, since the sample for
            // the reset route carries a token that must not appear as it is.
            QVERIFY2(logged.contains(QStringLiteral("Redirecting to ") + redactLocation(path)),
                     qPrintable(path + QStringLiteral(": ") + logged.join(QStringLiteral(" | "))));
        }
        // The keyring is asked once; every later page change reads the copy.
        QCOMPARE(store->reads, 1);
    }

    // Each row gives a location, then the path it should end on without a token and with one.
    void signInPagesAndTheResetTokenPrefix_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("signedOut");
        QTest::addColumn<QString>("signedIn");
        // clang-format off
        QTest::newRow("/") << "/" << "/welcome" << "/home-user";
        QTest::newRow("welcome") << "/welcome" << "/welcome" << "/home-user";
        QTest::newRow("login") << "/login" << "/login" << "/home-user";
        QTest::newRow("register") << "/register" << "/register" << "/home-user";
        QTest::newRow("recover") << "/recover-password" << "/recover-password" << "/home-user";
        // Any token after the prefix keeps the page open to a signed-out visitor; a signed-in one
        // is sent home as from the other sign-in pages.
        QTest::newRow("reset link") << "/auth/recover-password-token/eyJ.a-b" << "/auth/recover-password-token/eyJ.a-b"
                                    << "/home-user";
        QTest::newRow("home") << "/home-user" << "/welcome" << "/home-user";
        QTest::newRow("matches") << "/matches" << "/welcome" << "/matches";
        // The path is compared without its query, so "/room?fast=true" ends as "/room".
        QTest::newRow("room with query") << "/room?fast=true" << "/welcome" << "/room";
        // The platform segment must be numeric; "pc" is not, which leads a signed-in user home.
        QTest::newRow("not a number") << "/platform/pc/g1" << "/welcome" << "/home-user";
        QTest::newRow("search-game without extra") << "/search-game" << "/welcome" << "/new";
        // An unknown location is not redirected for a signed-in user: the path stays, and the
        // router's error screen is what shows there.
        QTest::newRow("unknown") << "/nope" << "/welcome" << "/nope";
        QTest::newRow("login with a query") << "/login?next=x" << "/login" << "/home-user";
        // Paths are compared with case, so "/Login" is not the sign-in page. It is treated as an
        // unknown location that needs a token.
        QTest::newRow("case differs") << "/Login" << "/welcome" << "/Login";
        // clang-format on
    }

    // Visits the location twice with one router, first without a token and then with one. The
    // second visit shows that the redirect notices a sign-in made after the cache had already
    // stored the missing token.
    void signInPagesAndTheResetTokenPrefix()
    {
        QFETCH(QString, location);
        QFETCH(QString, signedOut);
        QFETCH(QString, signedIn);
        router->go(location);
        QTRY_COMPARE(router->path(), signedOut);
        // Sign-in writes through the copy, which the redirect then reads.
        testkit::awaitTask(storage->write(QStringLiteral("token"), QStringLiteral("t")));
        router->go(location);
        QTRY_COMPARE(router->path(), signedIn);
        // Only the row with a query ends here; it makes sure the query does not stop the room page
        // from opening.
        if (signedIn == QLatin1String("/room"))
            QCOMPARE(shown(*router), QStringLiteral("liveRoomPage"));
    }

    // The page column holds class names, as shown() reports them for pages inside the sign-in
    // frame. The two flags say whether the frame has a back button and whether it wraps the page
    // in its own scroll area.
    void signedOutPagesInTheirFrames_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("showBack");
        QTest::addColumn<bool>("scrollable");
        // clang-format off
        QTest::newRow("/") << "/" << "WelcomePage" << false << true;
        QTest::newRow("welcome") << "/welcome" << "WelcomePage" << false << true;
        QTest::newRow("login") << "/login" << "LoginPage" << true << true;
        QTest::newRow("register") << "/register" << "RegisterPage" << true << false;
        QTest::newRow("recover") << "/recover-password" << "RecoverPasswordPage" << true << true;
        QTest::newRow("reset link") << "/auth/recover-password-token/t1" << "ResetPasswordPage" << true << true;
        // clang-format on
    }

    void signedOutPagesInTheirFrames()
    {
        QFETCH(QString, location);
        QFETCH(QString, page);
        QFETCH(bool, showBack);
        QFETCH(bool, scrollable);
        router->go(location);
        auto *frame = qobject_cast<AuthScaffold *>(router->currentPage());
        QVERIFY2(frame, qPrintable(location + QStringLiteral(" shows ") + shown(*router)));
        QCOMPARE(shown(*router), page);
        QCOMPARE(frame->backButton() != nullptr, showBack);
        // The scroll area is looked up by object name, so one that belongs to the page inside the
        // frame is not mistaken for the frame's.
        QCOMPARE(frame->findChild<QScrollArea *>(QStringLiteral("auth_scroll")) != nullptr, scrollable);
        // The event loop has not turned since go(), so the token check cannot have been answered
        // yet and the page must still be waiting.
        if (auto *reset = qobject_cast<ResetPasswordPage *>(frame->child()))
            QCOMPARE(reset->checkState(), ResetPasswordPage::CheckState::checking);
        if (auto *registerPage = qobject_cast<RegisterPage *>(frame->child()))
            QVERIFY(registerPage->request().username.isEmpty());
    }

    // Clicks the pages' own buttons to prove that their navigation callbacks reach this router,
    // both when there is a page to return to and when there is none.
    void thePagesNavigateThroughTheRouter()
    {
        router->go(QStringLiteral("/"));
        QCOMPARE(router->path(), QStringLiteral("/welcome"));
        auto *login = router->currentPage()->findChild<LinkButton *>(QStringLiteral("welcome_login"));
        QVERIFY(login);
        login->click();
        QCOMPARE(router->path(), QStringLiteral("/login"));
        QCOMPARE(shown(*router), QStringLiteral("LoginPage"));
        // The login link pushes onto the welcome page and does not replace it, which is what gives
        // the back button something to pop.
        QVERIFY(router->canPop());
        // Back pops to the welcome page it came from...
        auto *frame = qobject_cast<AuthScaffold *>(router->currentPage());
        QVERIFY(frame && frame->backButton());
        frame->backButton()->click();
        QCOMPARE(router->path(), QStringLiteral("/welcome"));
        QVERIFY(!router->canPop());
        // ...and, opened directly, goes to the one named "welcome".
        router->go(QStringLiteral("/recover-password"));
        // go() left a single entry on the stack, so there is nothing to pop and the button has to
        // navigate by name.
        qobject_cast<AuthScaffold *>(router->currentPage())->backButton()->click();
        QCOMPARE(router->path(), QStringLiteral("/welcome"));
        auto *registerButton = router->currentPage()->findChild<LinkButton *>(QStringLiteral("welcome_register"));
        QVERIFY(registerButton);
        registerButton->click();
        QCOMPARE(shown(*router), QStringLiteral("RegisterPage"));
        QCOMPARE(router->stackLocations(), (QStringList{QStringLiteral("/welcome"), QStringLiteral("/register")}));
    }

    void aSignedInUserIsSentHomeFromTheSignInPage()
    {
        signIn();
        router->go(QStringLiteral("/login"));
        QCOMPARE(router->path(), QStringLiteral("/home-user"));
        QCOMPARE(shown(*router), QStringLiteral("HomePage"));
        QVERIFY(!qobject_cast<AuthScaffold *>(router->currentPage()));
    }

    void theContextsFeedbackShowsTheSharedToasts()
    {
        // A window of its own is enough: the toasts are looked up on the overlay host of the
        // widget passed to toast(), not on a routed page.
        QWidget window;
        window.resize(800, 600);
        const AuthPageContext context = appAuthPageContext(*router);
        context.feedback.toast(&window, QStringLiteral("Saved"), AuthToastKind::success, std::chrono::seconds(3));
        context.feedback.toast(&window, QStringLiteral("Failed"), AuthToastKind::error, std::chrono::seconds(4));
        context.feedback.toast(&window, QStringLiteral("Note"), AuthToastKind::standard, std::chrono::seconds(2));
        const QList<Toast *> toasts = OverlayHost::of(&window).toasts();
        QCOMPARE(toasts.size(), 3);
        // Gathered into a list and searched, so the test does not depend on the order in which the
        // host keeps its toasts.
        QList<ToastKind> kinds;
        for (Toast *toast : toasts)
            kinds << toast->kind();
        QVERIFY(kinds.contains(ToastKind::success));
        QVERIFY(kinds.contains(ToastKind::error));
        QVERIFY(kinds.contains(ToastKind::standard));
        // The callback is tested for being set before it is called. It answers false because this
        // router has not navigated anywhere.
        QVERIFY(context.navigation.canPop && !context.navigation.canPop());
        QVERIFY(context.signIn);
    }

    // The token has to reach the page as a path parameter, yet stay out of all text that is
    // recorded. Both sides are checked, since redacting too early would break the page and too
    // late would leak into the log.
    void resetTokensStayOutOfLogsAndBreadcrumbs()
    {
        router->go(QStringLiteral("/auth/recover-password-token/s3cr3t"));
        QCOMPARE(shown(*router), QStringLiteral("ResetPasswordPage"));
        QCOMPARE(router->current()->pathParameters.value(QStringLiteral("token")), QStringLiteral("s3cr3t"));
        QVERIFY(logged.contains(QStringLiteral("Redirecting to /auth/recover-password-token/[REDACTED]")));
        QVERIFY(logged.filter(QStringLiteral("s3cr3t")).isEmpty());
        QCOMPARE(breadcrumbs, QStringList{QStringLiteral("/auth/recover-password-token/[REDACTED]")});
        // A longer path under the same prefix must be redacted as well, even with a segment after
        // the token.
        router->go(QStringLiteral("/auth/recover-password-token/s3cr3t/extra"));
        QVERIFY(logged.filter(QStringLiteral("s3cr3t")).isEmpty());
    }

    void resetTokenPrefixWithoutToken()
    {
        // The prefix alone is a sign-in page, but no route shows it.
        router->go(QStringLiteral("/auth/recover-password-token"));
        // The visitor is signed out, yet is not sent to "/welcome": the redirect lets the bare
        // prefix through, and then no route matches it.
        QVERIFY(qobject_cast<RouterErrorScreen *>(router->currentPage()));
        router->go(QStringLiteral("/auth/recover-password-token/t1"));
        QCOMPARE(shown(*router), QStringLiteral("ResetPasswordPage"));
    }

    // Holds back the store's answers to check that navigations which overlap cannot land out of
    // turn: the last one asked for wins, whichever read finishes first.
    void aSlowTokenReadWithTwoNavigationsInFlight()
    {
        store->gated = true;
        router->go(QStringLiteral("/matches"));
        router->go(QStringLiteral("/login"));
        // The cache is still empty, so each navigation waits on a read of its own: gate 0 for
        // "/matches", gate 1 for "/login". No page may appear before an answer.
        QCOMPARE(store->gates.size(), size_t(2));
        QVERIFY(!router->currentPage());
        // The later navigation's read answers first and lands; the earlier one,
        // which would redirect to "/welcome", lands nowhere.
        store->open(1);
        QTRY_COMPARE(router->path(), QStringLiteral("/login"));
        store->open(0);
        // Gives the older navigation its chance to continue; without this turn of the loop the
        // check below could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(router->path(), QStringLiteral("/login"));
        QCOMPARE(router->stackLocations(), QStringList{QStringLiteral("/login")});
        // From then on the copy answers at once.
        router->push(QStringLiteral("/register"));
        QCOMPARE(router->path(), QStringLiteral("/register"));
        // Still two gates, so the push caused no new read. That the token was missing is
        // remembered just as a found token would be.
        QCOMPARE(store->gates.size(), size_t(2));
        QVERIFY(router->canPop());
    }

    // An extra is untyped until a page builder unpacks it. The table shows what happens with the
    // right type, a wrong type and none at all; in the table's cases the path stays as asked, even
    // when the error page is shown.
    void extrasReachThePageOrTheErrorPage()
    {
        signIn();
        struct Case {
            const char *location;
            QVariant extra;
            const char *shown;
        };
        const ChatUser ana{QStringLiteral("u1"), QStringLiteral("Ana"), {}, QStringLiteral("ana")};
        // The type decides, not whether the value could be converted: the string "4" is refused
        // for the game search, while the number 187 is accepted.
        const std::vector<Case> cases{
            {"/user-chat", QVariant::fromValue(ana), "UserChatPage"},
            {"/chat", QVariant(), "ChatPage"},
            {"/chat", QVariant::fromValue(ana), "ChatPage"},
            // Another kind of extra names no partner: the page opens with none chosen.
            {"/chat", QVariant(3), "ChatPage"},
            {"/new/match", QVariant(), "errorPage"},
            {"/new/match", QVariant::fromValue(ana), "errorPage"},
            {"/search-game", QVariant(QStringLiteral("4")), "errorPage"},
            {"/search-game", QVariant(187), "SearchGamePage"},
        };
        for (const Case &c : cases) {
            router->go(QString::fromLatin1(c.location), c.extra);
            QVERIFY2(shown(*router) == QLatin1String(c.shown), c.location);
            QCOMPARE(router->path(), QString::fromLatin1(c.location));
        }
        // A user chat without a partner, or with another kind of extra, shows nothing and goes
        // to "/" (home, through the redirect) after its first frame.
        for (const QVariant &extra : {QVariant(), QVariant(QStringLiteral("ana"))}) {
            router->go(QStringLiteral("/user-chat"), extra);
            // Checked straight after go(), while the page is still there; the path is then polled,
            // because leaving happens only once the event loop runs.
            QVERIFY2(shown(*router) == QLatin1String("UserChatPage"), "/user-chat without a partner");
            QTRY_COMPARE(router->path(), QStringLiteral("/home-user"));
        }
        // The error page's button goes to "/", which the redirect turns into home.
        router->go(QStringLiteral("/new/match"));
        auto *error = qobject_cast<ErrorPage *>(router->currentPage());
        QVERIFY(error);
        QCOMPARE(error->title(), QStringLiteral("UNKNOWN ERROR"));
        QVERIFY(error->details().contains(QStringLiteral("/new/match")));
        SubmitButton *reload = error->reloadButton();
        QCOMPARE(reload->label(), QStringLiteral("Reload"));
        reload->click();
        QCOMPARE(router->path(), QStringLiteral("/home-user"));
    }

    // Unlike the table of extras, some of these locations move on, so each case names both the
    // final path and the page. A missing extra sends "/search-game" to "/new", whereas an extra of
    // the wrong type keeps the path and shows the error page.
    void browsingRoutes()
    {
        signIn();
        struct Case {
            const char *location;
            QVariant extra;
            const char *path; // where it ends
            const char *shown;
        };
        const std::vector<Case> cases{
            {"/matches", QVariant(), "/matches", "MatchesPage"},
            {"/platform/187/g1", QVariant(), "/platform/187/g1", "GamePage"},
            // A number that is no platform's RAWG id cannot make a game page.
            {"/platform/999/g1", QVariant(), "/platform/999/g1", "errorPage"},
            {"/platform/pc/g1", QVariant(), "/home-user", "HomePage"},
            {"/search-game", QVariant(), "/new", "new_match_page"},
            {"/search-game", QVariant(4), "/search-game", "SearchGamePage"},
            {"/platforms/4", QVariant(), "/platforms/4", "PlatformGamesPage"},
        };
        for (const Case &c : cases) {
            router->go(QString::fromLatin1(c.location), c.extra);
            // Polled, so the check holds whether the move happens within go() or a turn of the
            // loop later.
            QTRY_VERIFY2(router->path() == QLatin1String(c.path), c.location);
            QVERIFY2(shown(*router) == QLatin1String(c.shown),
                     qPrintable(QLatin1String(c.location) + QStringLiteral(" shows ") + shown(*router)));
        }
    }

    void unknownLocationsAndTheDevPage()
    {
        signIn();
        router->go(QStringLiteral("/no/such/page"));
        QVERIFY(qobject_cast<RouterErrorScreen *>(router->currentPage()));
        // The button leads home through the same redirect a signed-in user meets at "/".
        router->currentPage()->findChild<QPushButton *>(QStringLiteral("routerErrorButton"))->click();
        QCOMPARE(router->path(), QStringLiteral("/home-user"));

        router->go(QStringLiteral("/dev"));
        QVERIFY(qobject_cast<DevPage *>(router->currentPage()));
    }

    // The selection belongs to the page object, so leaving and coming back must start from
    // nothing.
    void platformsPageStartsEmptyAtEachVisit()
    {
        signIn();
        router->go(QStringLiteral("/platforms"));
        auto *page = qobject_cast<PlatformsPage *>(router->currentPage());
        QVERIFY(page);
        auto *chip = page->findChild<PlatformChip *>(QStringLiteral("platform_chip_187"));
        QVERIFY(chip);
        chip->click();
        QCOMPARE(page->platformIds(), QList<int>{187});
        QVERIFY(chip->selected());
        chip->click();
        QVERIFY(page->platformIds().isEmpty());
        QVERIFY(!chip->selected());
        // Selected once more before leaving: the page is left with a platform chosen, so an empty
        // list on return means the choice was really dropped.
        chip->click();
        router->go(QStringLiteral("/home-user"));
        router->go(QStringLiteral("/platforms"));
        // Fetched again because the navigation replaced the page; the earlier page and chip
        // pointers must not be used from here on.
        page = qobject_cast<PlatformsPage *>(router->currentPage());
        QVERIFY(page);
        QVERIFY(page->platformIds().isEmpty());
        QVERIFY(!page->findChild<PlatformChip *>(QStringLiteral("platform_chip_187"))->selected());
    }

    // Follows one stack through pushes, a redirect and a pop, then compares what the observers
    // were told along the way.
    void popAcrossTheShellAndObservers()
    {
        signIn();
        router->go(QStringLiteral("/"));
        QCOMPARE(router->path(), QStringLiteral("/home-user"));
        QVERIFY(!router->canPop());
        router->pushNamed(QString::fromLatin1(routes::names::settings));
        router->pushNamed(QString::fromLatin1(routes::names::editProfile));
        QCOMPARE(router->path(), QStringLiteral("/settings/edit-profile"));
        router->push(QStringLiteral("/login")); // a signed-in user is sent home instead
        // The redirected push does not add a fourth entry: home, settings and the profile editor
        // collapse into home alone.
        QCOMPARE(router->stackLocations(), QStringList{QStringLiteral("/home-user")});
        router->push(QStringLiteral("/platforms/187"));
        QCOMPARE(shown(*router), QStringLiteral("PlatformGamesPage"));
        router->pop();
        QCOMPARE(router->path(), QStringLiteral("/home-user"));
        QVERIFY(!router->canPop());

        // One entry for each page change, naming where it ended. The opening "/" and the pushed
        // "/login" therefore both appear as "/home-user", and the pop is recorded as the page
        // returned to, not the one left.
        QCOMPARE(breadcrumbs,
                 (QStringList{QStringLiteral("/home-user"), QStringLiteral("/settings"),
                              QStringLiteral("/settings/edit-profile"), QStringLiteral("/home-user"),
                              QStringLiteral("/platforms/187"), QStringLiteral("/home-user")}));
        QVERIFY(logged.contains(QStringLiteral("Router: push /platforms/187")));
        // The pop line, too, names the page that is uncovered, here home beneath "/platforms/187".
        QVERIFY(logged.contains(QStringLiteral("Router: pop /home-user")));
    }
};

QTEST_MAIN(TestAppRoutes)
#include "test_app_routes.moc"
