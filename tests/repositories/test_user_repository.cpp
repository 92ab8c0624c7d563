/*
 * Checks when the user, game and friendship repositories answer from the store and when they call
 * the backend. A test stores rows or scripts a reply with f.route, awaits a repository call, then
 * looks at the returned data and at the number of requests the server got. Age is measured against
 * f.now, which the tests use or move instead of waiting. Since counts are compared exactly, init
 * resets the fixture and empties the three tables before each test.
 */
#include "repositories/friendship_repository.h"
#include "repositories/game_repository.h"
#include "repositories/user_repository.h"
#include "repositories/repo_test_kit.h"
#include "database/app_database_managers.h"
#include "database/conversions.h"
#include "database/store_error.h"

using repotest::Fixture;

// Users, games and friendships: the three caches the other repositories lean on.
class TestUserRepository : public QObject
{
    Q_OBJECT

private:
    Fixture f;

    // An age of 3600 stores a lastUpdated one hour before f.now; a negative age puts it in the
    // future. The returned task has to be awaited by the caller before the row can be relied on.
    QCoro::Task<qint64> storeUser(const QString &id, qint64 ageSeconds, const QString &name = {})
    {
        return f.db().insertOrUpdate(repotest::storedUser(id, f.now.addSecs(-ageSeconds), name));
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        f.reset();
        f.await(AppDatabaseManagers(f.db()).user().deleteAll());
        f.await(AppDatabaseManagers(f.db()).game().deleteAll());
        f.await(AppDatabaseManagers(f.db()).friendship().deleteAll());
    }

    // The limit is one hour and belongs to the stale side: at 3599 s the stored row is served, at
    // 3600 s it is fetched again.
    void userFreshness_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("30 minutes") << qint64(30 * 60) << false;
        QTest::newRow("59:59") << qint64(3599) << false;
        QTest::newRow("one hour") << qint64(3600) << true;
        QTest::newRow("61 minutes") << qint64(61 * 60) << true;
        // An age of -600 means a lastUpdated ten minutes ahead of f.now; such a row counts as
        // fresh and is not fetched.
        QTest::newRow("in the future") << qint64(-600) << false;
    }
    void userFreshness()
    {
        QFETCH(qint64, age);
        QFETCH(bool, fetched);
        f.await(storeUser(QStringLiteral("u1"), age, QStringLiteral("Old")));
        // Scripted for the fresh rows too: an unwanted fetch would then succeed and show as one
        // request and the name New.
        f.route("GET", QStringLiteral("/user/info/u1"),
                repotest::userJson(QStringLiteral("u1"), QStringLiteral("New")));
        UserRepository users(f.db(), f.environment());
        const UserData user = f.await(users.getUserById(QStringLiteral("u1")));
        QCOMPARE(f.requestsTo(QStringLiteral("/user/info/u1")), fetched ? 1 : 0);
        QCOMPARE(user.name, fetched ? QStringLiteral("New") : QStringLiteral("Old"));
        if (fetched)
            QCOMPARE(user.lastUpdated, f.now);
    }

    void staleUserWithBackendDownFailsAndKeepsRow()
    {
        // Two hours is past the one-hour limit, so a fetch is due. When it fails the caller gets
        // the error and not the old data, yet the row remains in the store under its old name.
        f.await(storeUser(QStringLiteral("u1"), 2 * 3600, QStringLiteral("Old")));
        f.route("GET", QStringLiteral("/user/info/u1"), ScriptedReply::dropped());
        UserRepository users(f.db(), f.environment());
        kit::LogCapture log;
        QVERIFY_THROWS_EXCEPTION(HttpError, f.await(users.getUserById(QStringLiteral("u1"))));
        QVERIFY2(log.contains(QStringLiteral("UserRepository: Error in getUserById: ")), qPrintable(log.all()));
        auto job = [](StoreSession &s) { return s.selectRows(UserTable()); };
        const QList<UserData> rows = f.await(f.db().read(std::move(job)));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().name, QStringLiteral("Old"));
    }

    void usersByIdsFetchesOnlyTheMissing()
    {
        // Being stored is enough here: a is five hours old, which getUserById would refetch, but
        // the batch lookup asks just for c. The answer still joins the three, two from the store
        // and one from the reply.
        f.await(storeUser(QStringLiteral("a"), 5 * 3600));
        f.await(storeUser(QStringLiteral("b"), 10));
        f.route("POST", QStringLiteral("/user/info/multiple"), QJsonArray{repotest::userJson(QStringLiteral("c"))});
        UserRepository users(f.db(), f.environment());
        const QList<UserData> rows
            = f.await(users.getUsersByIds({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.server.lastRequest().json().toObject().value("ids").toArray(), QJsonArray{"c"});
        // All stored now: no further call.
        f.await(users.getUsersByIds({QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(f.server.requests().size(), 1);
        // An empty id list gives an empty result without a request, so the count stays at 1.
        QCOMPARE(f.await(users.getUsersByIds({})).size(), 0);
        QCOMPARE(f.server.requests().size(), 1);
    }

    void usersByIdsFailsWholeWhenFetchFails()
    {
        // User a could be served from the store, but z cannot be fetched, and the call throws
        // instead of returning a part of the list.
        f.await(storeUser(QStringLiteral("a"), 10));
        f.route("POST", QStringLiteral("/user/info/multiple"), ScriptedReply::json(QJsonObject{{"message", "x"}}, 500));
        UserRepository users(f.db(), f.environment());
        QVERIFY_THROWS_EXCEPTION(HttpError, f.await(users.getUsersByIds({QStringLiteral("a"), QStringLiteral("z")})));
    }

    void userByFriendship()
    {
        UserRepository users(f.db(), f.environment());
        QVERIFY(!f.await(users.getUserByFriendship(QStringLiteral("nope"))));
        QCOMPARE(f.server.requests().size(), 0);
        FriendshipCompanion friendship;
        friendship.id = QStringLiteral("f1");
        friendship.user = QStringLiteral("u2");
        friendship.status = FriendshipStatus::alive;
        friendship.createdAt = f.now;
        friendship.lastUpdated = f.now;
        f.await(f.db().insertOrUpdate(friendship));
        // Here a failed user fetch ends as an empty optional, where getUserById would throw. The
        // next call asks again and succeeds once the route has a good reply.
        f.route("GET", QStringLiteral("/user/info/u2"), ScriptedReply::dropped());
        QVERIFY(!f.await(users.getUserByFriendship(QStringLiteral("f1"))));
        f.route("GET", QStringLiteral("/user/info/u2"), repotest::userJson(QStringLiteral("u2")));
        const std::optional<UserData> user = f.await(users.getUserByFriendship(QStringLiteral("f1")));
        QVERIFY(user);
        QCOMPARE(user->id, QStringLiteral("u2"));
    }

    void gamesNeverGoStale()
    {
        // A year-old game is returned with no request, so lastUpdated has no hour limit here as it
        // has for users.
        GameCompanion old = toGameCompanion(Game::fromJson(repotest::gameJson(QStringLiteral("g1"), 7)));
        old.lastUpdated = f.now.addYears(-1);
        f.await(f.db().insertOrUpdate(old));
        GameRepository games(f.db(), nullptr, f.environment());
        QCOMPARE(f.await(games.getGameById(QStringLiteral("g1"))).apiId, qint64(7));
        QCOMPARE(f.server.requests().size(), 0);
    }

    void missingGameIsFetchedOrFails()
    {
        GameRepository games(f.db(), nullptr, f.environment());
        // The failed fetch surfaces as ErrorMapError and leaves no row. With the route replaced,
        // the same call fetches g2 and stores it, taking the count from 0 to 1.
        f.route("GET", QStringLiteral("/games/id/g2"), ScriptedReply::dropped());
        QVERIFY_THROWS_EXCEPTION(ErrorMapError, f.await(games.getGameById(QStringLiteral("g2"))));
        auto count = [](StoreSession &s) { return s.selectRows(GameTable()).size(); };
        QCOMPARE(f.await(f.db().read(count)), 0);
        f.route("GET", QStringLiteral("/games/id/g2"), repotest::gameJson(QStringLiteral("g2"), 9));
        QCOMPARE(f.await(games.getGameById(QStringLiteral("g2"))).name, QStringLiteral("Game g2"));
        QCOMPARE(f.await(f.db().read(count)), 1);
    }

    // A fetched game whose RAWG id is stored under another id replaces that row (its matches
    // follow it); the rest of the batch is stored as well.
    void gamesByIdsResolveAStoredRawgIdAndKeepTheBatch()
    {
        GameRepository games(f.db(), nullptr, f.environment());
        f.await(f.db().insertOrUpdate(toGameCompanion(Game::fromJson(repotest::gameJson(QStringLiteral("g1"), 1)))));
        f.await(f.db().insertOrUpdate(toMatchCompanion(Match::fromJson(
            repotest::matchJson(QStringLiteral("m1"), QStringLiteral("u1"), QStringLiteral("g1"), f.now)))));
        // g2 brings RAWG id 2, which is free; g3 brings 1, which g1 holds. Expected afterwards are
        // g2=2 and g3=1, with g1 gone and match m1 pointing at g3.
        f.route("POST", QStringLiteral("/games/get-by-ids"),
                QJsonArray{repotest::gameJson(QStringLiteral("g2"), 2), repotest::gameJson(QStringLiteral("g3"), 1)});
        const QList<GameData> got = f.await(games.getGamesByIds({QStringLiteral("g2"), QStringLiteral("g3")}));
        QStringList ids;
        for (const GameData &game : got)
            ids << game.id;
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("g2"), QStringLiteral("g3")}));
        auto stored = [](StoreSession &s) {
            QStringList found;
            for (const GameData &game : s.selectRows(GameTable(), QStringLiteral("ORDER BY \"id\"")))
                found << game.id + u'=' + QString::number(game.apiId);
            return found;
        };
        QCOMPARE(f.await(f.db().read(stored)), (QStringList{QStringLiteral("g2=2"), QStringLiteral("g3=1")}));
        // m1 was stored above with game g1, so g3 here shows that the match followed the replaced
        // game.
        auto matchGame
            = [](StoreSession &s) { return s.selectRow(MatchTable(), QStringLiteral("WHERE \"id\" = 'm1'"))->game; };
        QCOMPARE(f.await(f.db().read(matchGame)), QStringLiteral("g3"));
    }

    // The backend names both sides as user1 and user2, while the stored row has one user:
    // whichever of the two is not repotest::self. Both positions are tried.
    void friendshipSeenFromTheSignedInSide_data()
    {
        QTest::addColumn<QString>("user1");
        QTest::addColumn<QString>("user2");
        QTest::addColumn<QString>("other");
        // clang-format off
        QTest::newRow("self is user2") << QStringLiteral("x") << repotest::self << QStringLiteral("x");
        QTest::newRow("self is user1") << repotest::self << QStringLiteral("y") << QStringLiteral("y");
        // clang-format on
    }
    void friendshipSeenFromTheSignedInSide()
    {
        QFETCH(QString, user1);
        QFETCH(QString, user2);
        QFETCH(QString, other);
        f.route("GET", QStringLiteral("/friendship/get"),
                repotest::friendshipJson(QStringLiteral("f1"), user1, user2, f.now));
        FriendshipRepository friendships(f.db(), nullptr, f.environment());
        QCOMPARE(f.await(friendships.getFriendshipById(QStringLiteral("f1"))).user, other);
    }

    void friendshipFreshness()
    {
        FriendshipRepository friendships(f.db(), nullptr, f.environment());
        f.route("GET", QStringLiteral("/friendship/with"),
                repotest::friendshipJson(QStringLiteral("f1"), repotest::self, QStringLiteral("u2"), f.now));
        f.await(friendships.getFriendshipByUser(QStringLiteral("u2")));
        QCOMPARE(f.server.requests().size(), 1);
        f.now = f.now.addSecs(20 * 60);
        f.await(friendships.getFriendshipByUser(QStringLiteral("u2")));
        QCOMPARE(f.server.requests().size(), 1);
        // 20 + 40 minutes is exactly one hour since the fetch, which is already stale, as with
        // users. The second request renews lastUpdated to the moved clock.
        f.now = f.now.addSecs(40 * 60);
        const FriendshipData row = f.await(friendships.getFriendshipByUser(QStringLiteral("u2")));
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(row.lastUpdated, f.now);
        // Stale and the backend gone: the read fails.
        f.now = f.now.addSecs(2 * 3600);
        f.route("GET", QStringLiteral("/friendship/with"), ScriptedReply::dropped());
        QVERIFY_THROWS_EXCEPTION(ServiceFailure, f.await(friendships.getFriendshipByUser(QStringLiteral("u2"))));
    }

    void friendshipPagesOfTwenty()
    {
        FriendshipRepository friendships(f.db(), nullptr, f.environment());
        // Ids run from f00 to f44, each one minute older than the one before; the two-digit
        // padding keeps them in the same order as text.
        QJsonArray all;
        for (int i = 0; i < 45; ++i)
            all.append(repotest::friendshipJson(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), repotest::self,
                                                QStringLiteral("u%1").arg(i), f.now.addSecs(-i * 60)));
        f.route("GET", QStringLiteral("/friendship/all"), all);
        // The route hands back the full 45 on each request, so the repository does the cutting.
        // Pages count from 1: page 2 is entries 20 to 39, and page 3 holds the remaining 45 - 40 =
        // 5.
        const QList<FriendshipData> page2 = f.await(friendships.getFriendships(2, false));
        QCOMPARE(page2.size(), 20);
        QCOMPARE(page2.first().id, QStringLiteral("f20"));
        QCOMPARE(page2.last().id, QStringLiteral("f39"));
        QCOMPARE(f.server.lastRequest().query, QStringLiteral("page=2"));
        QCOMPARE(f.await(friendships.getFriendships(3, true)).size(), 5);
        f.route("GET", QStringLiteral("/friendship/all"), ScriptedReply::dropped());
        QVERIFY_THROWS_EXCEPTION(HttpError, f.await(friendships.getFriendships(1, false)));
    }

    void friendshipsByIdsAlwaysAsks()
    {
        FriendshipRepository friendships(f.db(), nullptr, f.environment());
        f.route(
            "POST", QStringLiteral("/friendship/friendships-by-ids"),
            QJsonArray{repotest::friendshipJson(QStringLiteral("f1"), repotest::self, QStringLiteral("u2"), f.now)});
        // f1 comes back from the first call and f.now does not move, yet the second call makes a
        // second request: this lookup does not rely on stored rows.
        f.await(friendships.getFriendshipsByIds({QStringLiteral("f1")}));
        QCOMPARE(f.await(friendships.getFriendshipsByIds({QStringLiteral("f1")})).size(), 1);
        QCOMPARE(f.server.requests().size(), 2);
    }

    void liveStreamSeesSavedUsers()
    {
        QList<int> sizes;
        std::function<QList<UserData>(StoreSession &)> query
            = [](StoreSession &s) { return s.selectRows(UserTable()); };
        LiveQuery live = f.db().watch<QList<UserData>>(
            {QStringLiteral("user")}, query, [&sizes](QList<UserData> rows) { sizes << int(rows.size()); }, {});
        // The watch reports once for the empty table before the fetch, so a later size of 1 comes
        // from the user that getUserById stored.
        QTRY_COMPARE(sizes.size(), 1);
        f.route("GET", QStringLiteral("/user/info/n"), repotest::userJson(QStringLiteral("n")));
        UserRepository users(f.db(), f.environment());
        f.await(users.getUserById(QStringLiteral("n")));
        QTRY_VERIFY(!sizes.isEmpty() && sizes.last() == 1);
    }
};

QTEST_GUILESS_MAIN(TestUserRepository)
#include "test_user_repository.moc"
