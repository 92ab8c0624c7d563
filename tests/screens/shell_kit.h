/*
 * Sets up a router whose shell builds the real main layout over holders the test can reach. The
 * layout's sign-out action runs signOutAfterGate, which counts the call, waits at signOutGate and
 * then ends or throws, so a test can look at the frame while a sign-out is under way. Constructing
 * Shell sets the routes and shows the outlet but goes nowhere; the test signs in and navigates
 * itself. setUpApplication comes before the first Shell, because it registers the storage.
 */
#pragma once

// Shared fixture of the signed-in frame tests: a router whose shell is the
// main layout over real state holders, plain pages, and a sign-out the test
// controls.

#include "blocs/chat/user_chats_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "components/animation/entry_fade.h"
#include "components/style/app_theme.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "router/router.h"
#include "screens/layout/main_layout.h"
#include "screens/layout/side_bar_frame.h"
#include "support/manual_gate.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

#include <memory>
#include <stdexcept>

namespace shellkit {

inline QJsonObject profileJson()
{
    return {{"_id", "user-7"},
            {"name", "Ana Torres"},
            {"username", "ana1"},
            {"email", "ana@example.com"},
            {"platforms", QJsonArray{4}},
            {"image", ""},
            {"thumb", ""},
            {"availability", 0},
            {"notifications", 0}};
}

// Parameters by value and a named awaiter (GCC 12).
inline QCoro::Task<> waitAtGate(std::shared_ptr<ManualGate> gate)
{
    ManualGateAwaiter awaiter{std::move(gate)};
    co_await awaiter;
}

// The gate and the counter are shared and passed by value, so the waiting coroutine keeps both
// alive even if the Shell goes first.
inline QCoro::Task<> signOutAfterGate(std::shared_ptr<ManualGate> gate, std::shared_ptr<int> calls, bool fail)
{
    // Counted before the wait, so the number tells how many sign-outs have started, not how many
    // have finished.
    ++*calls;
    co_await waitAtGate(std::move(gate));
    // Thrown after the gate opens, so the caller meets the failure where it awaits the task.
    if (fail)
        throw std::runtime_error("the store could not be emptied");
}

inline QWidget *plainPage(const QString &name)
{
    auto *page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

// The path as written serves as route, label text and object name. A child keeps its own part
// only: the page for "/new/match" is found as "match".
inline RouteDef plainRoute(const char *path, std::vector<RouteDef> children = {})
{
    const QString name = QString::fromLatin1(path);
    return RouteDef{name, QString(), [name](const RouteState &) { return plainPage(name); }, std::move(children)};
}

// The router, the holders and the layout it builds.
struct Shell {
    std::shared_ptr<UserProfileBloc> profile = std::make_shared<UserProfileBloc>();
    std::shared_ptr<UserChatsBloc> chats = std::make_shared<UserChatsBloc>();
    std::shared_ptr<ManualGate> signOutGate = std::make_shared<ManualGate>();
    std::shared_ptr<int> signOuts = std::make_shared<int>(0);
    // Read when the layout asks to sign out; a change made during the wait does not affect that
    // sign-out.
    bool signOutFails = false;
    std::unique_ptr<Router> router = std::make_unique<Router>();
    // Set when the router builds the shell, and null again once the layout is destroyed.
    QPointer<MainLayout> layout;

    // homePage: the page of "/home-user"; none: a label with its path, as every other page.
    // extraRoutes: more pages of the shell, after the plain ones.
    explicit Shell(std::function<QWidget *(const RouteState &)> homePage = {}, std::vector<RouteDef> extraRoutes = {})
    {
        RouteTable table;
        // Stands outside the shell, so this page is shown without the main layout.
        table.routes.push_back(plainRoute("/"));
        std::vector<RouteDef> shell{plainRoute("/home-user"),
                                    plainRoute("/matches"),
                                    plainRoute("/chat"),
                                    plainRoute("/user-chat"),
                                    plainRoute("/room"),
                                    plainRoute("/new", {plainRoute("match")}),
                                    plainRoute("/settings", {plainRoute("edit-profile")}),
                                    plainRoute("/user/:id"),
                                    plainRoute("/match/:id")};
        // Replaces the builder of the first entry, so "/home-user" has to stay at the front of the
        // list.
        if (homePage)
            shell.front().build = std::move(homePage);
        for (RouteDef &extra : extraRoutes)
            shell.push_back(std::move(extra));
        table.shell = ShellRouteDef{[this](QStackedWidget *pages, Router &router) {
                                        MainLayoutParts parts;
                                        parts.userProfile = profile;
                                        parts.userChats = chats;
                                        parts.useDeviceLanguage = [] {};
                                        // Captures this, so the gate, counter and outcome are
                                        // those the Shell holds at the time of the call.
                                        parts.logout
                                            = [this] { return signOutAfterGate(signOutGate, signOuts, signOutFails); };
                                        layout = new MainLayout(pages, router, std::move(parts));
                                        return layout.data();
                                    },
                                    std::move(shell)};
        router->setRoutes(std::move(table));
        QStackedWidget *outlet = router->outlet();
        outlet->setAttribute(Qt::WA_DontShowOnScreen);
        outlet->resize(1280, 800);
        outlet->show();
    }

    ~Shell()
    {
        // The router goes while the holders its layout uses still exist. Widgets released with
        // deleteLater would otherwise linger until an event loop runs, so their deletion is
        // delivered here, before the next test starts.
        router.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Goes through the holder's event, as a loaded profile would, so the layout learns of it from
    // the state.
    void signIn() { profile->add(UserProfileSetEvent{UserProfile::fromJson(profileJson())}); }
};

inline void setUpApplication()
{
    EntryFade::setInstant(true);
    applyAppTheme(*qApp);
    // The profile holder's own user service reads the token from here.
    serviceLocator().registerSingleton<SecureStorage>(std::make_shared<MemorySecureStorage>());
}

} // namespace shellkit
