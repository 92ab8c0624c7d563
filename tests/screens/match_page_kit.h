#pragma once

// The match page's tests: the real client (its store file, SocketsService, MatchesBloc) against
// the local backend, with two players: the owner of the matches and a visitor. The client is
// signed in as one of them at a time; its REST calls read the token at each call.

#include "blocs/matches/matches_bloc.h"
#include "components/animation/entry_fade.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/toast.h"
#include "components/style/app_theme.h"
#include "database/app_database.h"
#include "database/conversions.h"
#include "models/match.h"
#include "platform/app_config.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "realtime/realtime_registrars.h"
#include "repositories/repository_hub.h"
#include "screens/matches/match_page.h"
#include "screens/matches/matches_bloc_feed.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"
#include "support/await_task.h"
#include "support/recording_local_notifications.h"
#include "support/test_backend.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>

#include <memory>

namespace matchkit {

inline const QString webOrigin = QStringLiteral("https://play.example");

struct Player {
    TestBackend::User user;
    QString token;
};

class MatchFixture
{
public:
    TestBackend backend;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<RecordingLocalNotifications> desktop = std::make_shared<RecordingLocalNotifications>();
    std::shared_ptr<SocketsService> sockets;
    std::shared_ptr<MatchesBloc> matches;
    Player owner;
    Player visitor;
    Player current;

    bool setUp(QString &error)
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
        if (!backend.start()) {
            error = backend.errorString();
            return false;
        }
        AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), backend.url(QString())},
                              {QString::fromLatin1(configkeys::socketsUrl), backend.url(QStringLiteral("/"))},
                              {QString::fromLatin1(configkeys::webUrl), webOrigin}});
        owner = player(QStringLiteral("owen"));
        visitor = player(QStringLiteral("vera"));
        serviceLocator().registerSingleton<SecureStorage>(storage);
        serviceLocator().registerSingleton<LocalNotificationsService>(desktop);
        signInAs(visitor);
        sockets = std::make_shared<SocketsService>(storage);
        serviceLocator().registerSingleton<SocketsService>(sockets);
        installRealtimeRegistrars(*sockets);
        testkit::awaitTask(sockets->start());
        if (!QTest::qWaitFor([this] { return sockets->socket() && sockets->socket()->isConnected(); }, 10000)) {
            error = QStringLiteral("the client did not connect to the backend");
            return false;
        }
        matches = std::make_shared<MatchesBloc>();
        serviceLocator().registerSingleton<MatchesBloc>(matches);
        return true;
    }

    Player player(const QString &username)
    {
        const TestBackend::User user = backend.createUser(username);
        return Player{user, backend.signIn(username, user.password)};
    }

    // The client's REST calls from now on go as this player.
    void signInAs(const Player &who)
    {
        current = who;
        storage->setValue(QString::fromLatin1(securekeys::token), who.token);
        storage->setValue(QString::fromLatin1(securekeys::userId), who.user.id);
        storage->setValue(QString::fromLatin1(securekeys::username), who.user.username);
    }

    void clearStore() { testkit::awaitTask(RepositoryHub::instance().clearAll()); }

    // A waiting match of the owner on the backend (not in the store).
    QString createMatch(const QJsonObject &fields = {})
    {
        QJsonObject body = fields;
        body.insert(QStringLiteral("user"), owner.user.id);
        if (!body.contains(QStringLiteral("title")))
            body.insert(QStringLiteral("title"), QStringLiteral("Friday squad"));
        if (!body.contains(QStringLiteral("description")))
            body.insert(QStringLiteral("description"), QStringLiteral("ranked, mics on"));
        return backend.createMatch(body).value(QLatin1String("_id")).toString();
    }

    // The stored row, fetched from the backend first when missing.
    MatchData storedMatch(const QString &id)
    {
        return testkit::awaitTask(RepositoryHub::instance().matchRepository().getMatchWithGame(id)).match;
    }

    // Stores the backend's match as the socket events would.
    void storeFromBackend(const QJsonObject &match)
    {
        testkit::awaitTask(
            RepositoryHub::instance().matchRepository().createOrUpdateMatch(toMatchCompanion(Match::fromJson(match))));
    }

    // The page's parts as the application makes them, for the signed-in player.
    MatchPageParts parts(MatchRoomSlots roomSlots = {})
    {
        MatchPageParts parts;
        parts.feed = std::make_shared<MatchesBlocFeed>(matches);
        parts.notifications = desktop;
        parts.room.sockets = sockets;
        parts.room.userId = current.user.id;
        parts.room.linkOrigin = webOrigin;
        parts.room.roomSlots = std::move(roomSlots);
        parts.room.details.userId = current.user.id;
        return parts;
    }

    // Client events of one name the backend recorded since `from` events.
    QJsonArray clientEvents(const QString &name, int from = 0)
    {
        QJsonArray found;
        const QJsonArray all = backend.events();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).toObject().value(QLatin1String("event")).toString() == name)
                found.append(all.at(i));
        }
        return found;
    }
};

inline QStringList toastTitles(QWidget *window)
{
    QStringList titles;
    for (Toast *toast : OverlayHost::of(window).toasts())
        titles << toast->title();
    return titles;
}

} // namespace matchkit
