/*
 * Runs a MatchRepository against a scripted backend and a local store, both held by one Fixture
 * whose clock the tests move by hand. A test scripts the replies it needs, calls the repository,
 * then checks the answer, the number of requests made or the rows left in the store. The watch
 * tests collect what a stream delivers and wait for it, because changes arrive through the event
 * loop after the write itself is done. The fixture starts once for the whole run, so the tables
 * are emptied before each test.
 */
#include "database/conversions.h"
#include "repositories/match_repository.h"
#include "repositories/repo_test_kit.h"
#include "repositories/repository_error.h"
#include "database/store_error.h"

using repotest::Fixture;

class TestMatchRepository : public QObject
{
    Q_OBJECT

private:
    Fixture f;
    // Match dates are offsets from this fixed UTC instant, so the expected orders follow from the
    // offsets and not from the day or time zone of the run.
    const QDateTime base = QDateTime(QDate(2024, 6, 1), QTime(20, 0), Qt::UTC);

    // Scripts the replies for one match, its owner and its game. A route only makes an answer
    // available; whether it is used shows in the request counts.
    void routeMatch(const QString &id, const QString &owner = QStringLiteral("u1"),
                    const QString &game = QStringLiteral("g1"))
    {
        f.route("GET", QStringLiteral("/match/info/") + id, repotest::matchJson(id, owner, game, base));
        f.route("GET", QStringLiteral("/user/info/") + owner, repotest::userJson(owner));
        f.route("GET", QStringLiteral("/games/id/") + game, repotest::gameJson(game, 100));
    }

    // Builds the row through the same JSON parsing and conversion a backend match can take, so
    // rows differ only in id, owner, joined users and date. The game is g1 throughout, which is
    // why the bulk game replies below hold just that one.
    MatchCompanion companion(const QString &id, const QString &owner, const QStringList &joined, const QDateTime &date)
    {
        return toMatchCompanion(Match::fromJson(repotest::matchJson(id, owner, QStringLiteral("g1"), date, joined)));
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so they can rely on a
    // started fixture.
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        f.reset();
        // Rows left by one test would appear in the lists of the next, and a stored match still
        // fresh would keep an expected request from being made.
        auto job = [](StoreSession &s) {
            s.deleteAll(MatchTable());
            s.deleteAll(GameTable());
            s.deleteAll(UserTable());
        };
        f.await(f.db().write({}, std::move(job)));
    }

    // The limit behaves as whole minutes: 30:59 is 1859 seconds, still 30 full minutes, and is
    // served from the store, while 1860 seconds make 31 and fetch again.
    void freshnessOfAMatchById_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("10 minutes") << qint64(10 * 60) << false;
        QTest::newRow("30:59") << qint64(30 * 60 + 59) << false;
        QTest::newRow("31 minutes") << qint64(31 * 60) << true;
    }
    void freshnessOfAMatchById()
    {
        QFETCH(qint64, age);
        QFETCH(bool, fetched);
        routeMatch(QStringLiteral("m1"));
        MatchRepository matches(f.db(), f.environment());
        const MatchData first = f.await(matches.getMatchById(QStringLiteral("m1")));
        // The stamp comes from the fixture's clock, so moving that clock below ages the stored
        // match without waiting.
        QCOMPARE(first.lastUpdated, f.now);
        QCOMPARE(f.requestsTo(QStringLiteral("/match/info/m1")), 1);
        f.now = f.now.addSecs(age);
        const MatchData again = f.await(matches.getMatchById(QStringLiteral("m1")));
        // The count includes the first read, so a fresh match leaves it at 1 and a stale one
        // brings it to 2.
        QCOMPARE(f.requestsTo(QStringLiteral("/match/info/m1")), fetched ? 2 : 1);
        QCOMPARE(again.lastUpdated, fetched ? f.now : first.lastUpdated);
    }

    void staleMatchFailsWhenTheBackendFails()
    {
        routeMatch(QStringLiteral("m1"));
        MatchRepository matches(f.db(), f.environment());
        f.await(matches.getMatchById(QStringLiteral("m1")));
        // An hour is well past the 31 minutes at which a match is fetched again, so the stored
        // copy no longer answers. The read must throw and not fall back to the old row.
        f.now = f.now.addSecs(3600);
        f.route("GET", QStringLiteral("/match/info/m1"), ScriptedReply::dropped());
        kit::LogCapture log;
        QVERIFY_THROWS_EXCEPTION(HttpError, f.await(matches.getMatchById(QStringLiteral("m1"))));
        QVERIFY(log.contains(QStringLiteral("MatchRepository: Error in getMatchById: "), AppLogger::Level::error));
        // The game fetch failing fails the read as well, and nothing is stored.
        f.route("GET", QStringLiteral("/match/info/m2"),
                repotest::matchJson(QStringLiteral("m2"), QStringLiteral("u1"), QStringLiteral("g9"), base));
        f.route("GET", QStringLiteral("/games/id/g9"), ScriptedReply::dropped());
        // The match itself arrives here and only its game is dropped. That failure surfaces as
        // ErrorMapError, unlike the HttpError of a dropped match request above.
        QVERIFY_THROWS_EXCEPTION(ErrorMapError, f.await(matches.getMatchById(QStringLiteral("m2"))));
        // Looks in the table directly, because reading m2 through the repository would start
        // another fetch.
        auto count
            = [](StoreSession &s) { return s.selectRows(MatchTable(), QStringLiteral("WHERE \"id\" = 'm2'")).size(); };
        QCOMPARE(f.await(f.db().read(count)), 0);
    }

    void matchWithGameFetchesWhenMissing()
    {
        routeMatch(QStringLiteral("m1"));
        MatchRepository matches(f.db(), f.environment());
        const MatchWithGame pair = f.await(matches.getMatchWithGame(QStringLiteral("m1")));
        QCOMPARE(pair.game.id, QStringLiteral("g1"));
        // The owner has a scripted reply but is not asked for: the pair is made of the match and
        // the game only.
        QCOMPARE(f.requestsTo(QStringLiteral("/user/info/u1")), 0);
        f.route("GET", QStringLiteral("/match/info/m3"),
                repotest::matchJson(QStringLiteral("m3"), QStringLiteral("u1"), QStringLiteral("gone"), base));
        // A game the backend answers with 404 fails the whole read, so the caller gets no pair
        // with an empty game.
        f.route("GET", QStringLiteral("/games/id/gone"), ScriptedReply::json(QJsonObject{{"message", "x"}}, 404));
        QVERIFY_THROWS_EXCEPTION(ErrorMapError, f.await(matches.getMatchWithGame(QStringLiteral("m3"))));
    }

    // The expected ids run from the newest date to the oldest: joinedOne is a day after base, mine
    // is at base and cancelled a day before. A cancelled match still counts as joined, and matches
    // the user neither owns nor joined are left out even of "all".
    void watchMatchesByFilter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("all") << int(MatchesFilterType::all) << QStringList{"joinedOne", "mine", "cancelled"};
        QTest::newRow("created") << int(MatchesFilterType::created) << QStringList{"mine"};
        QTest::newRow("joined") << int(MatchesFilterType::joined) << QStringList{"joinedOne", "cancelled"};
        // clang-format on
    }
    void watchMatchesByFilter()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, expected);
        f.route("POST", QStringLiteral("/user/info/multiple"),
                QJsonArray{repotest::userJson(repotest::self), repotest::userJson(QStringLiteral("x"))});
        f.route("POST", QStringLiteral("/games/get-by-ids"), QJsonArray{repotest::gameJson(QStringLiteral("g1"), 1)});
        MatchRepository matches(f.db(), f.environment());
        // Declared before the stream that writes to it by reference, so it is destroyed after the
        // stream.
        QList<QList<MatchWithGame>> seen;
        MatchesQuery query;
        query.type = MatchesFilterType(filter);
        query.limit = 10;
        WatchStream stream = matches.watchMatches(query, {[&seen](QList<MatchWithGame> rows) { seen << rows; }, {}});
        // Waits for the first list, read while the table is still empty, so the rows checked later
        // can only have come through a change the stream noticed.
        QTRY_COMPARE(seen.size(), 1);
        MatchCompanion cancelled
            = companion(QStringLiteral("cancelled"), QStringLiteral("x"), {repotest::self}, base.addDays(-1));
        cancelled.status = MatchStatus::cancelled;
        f.await(matches.saveMatches(
            {companion(QStringLiteral("mine"), repotest::self, {}, base),
             companion(QStringLiteral("joinedOne"), QStringLiteral("x"), {QStringLiteral("a"), repotest::self},
                       base.addDays(1)),
             companion(QStringLiteral("other"), QStringLiteral("x"), {QStringLiteral("x")}, base.addDays(2)),
             // Ids that hold the user's id are other users.
             companion(QStringLiteral("lookalikes"), QStringLiteral("x"),
                       {repotest::self + QStringLiteral("2"), QStringLiteral("a") + repotest::self}, base.addDays(3)),
             cancelled}));
        // The save is a single write, so the first list with rows in it already holds every match
        // the filter lets through.
        QTRY_VERIFY(!seen.last().isEmpty());
        QStringList ids;
        for (const MatchWithGame &pair : seen.last())
            ids << pair.match.id;
        QCOMPARE(ids, expected);
    }

    // Matches of one date come from the store in one order, by id, as the backend breaks ties.
    void matchesOfOneDateComeInIdOrder()
    {
        f.route("POST", QStringLiteral("/user/info/multiple"), QJsonArray{repotest::userJson(repotest::self)});
        f.route("POST", QStringLiteral("/games/get-by-ids"), QJsonArray{repotest::gameJson(QStringLiteral("g1"), 1)});
        MatchRepository matches(f.db(), f.environment());
        f.await(matches.saveMatches({companion(QStringLiteral("m-c"), repotest::self, {}, base),
                                     companion(QStringLiteral("m-a"), repotest::self, {}, base),
                                     companion(QStringLiteral("later"), repotest::self, {}, base.addSecs(60)),
                                     companion(QStringLiteral("m-b"), repotest::self, {}, base)}));
        QList<QList<MatchWithGame>> seen;
        MatchesQuery query;
        query.type = MatchesFilterType::created;
        query.limit = 10;
        // The watch starts after the save, so its first list already has all the rows and no later
        // change is awaited.
        WatchStream stream = matches.watchMatches(query, {[&seen](QList<MatchWithGame> rows) { seen << rows; }, {}});
        QTRY_COMPARE(seen.size(), 1);
        QStringList ids;
        for (const MatchWithGame &pair : seen.last())
            ids << pair.match.id;
        // Dates run downwards but ids upwards within one date: later is 60 seconds newer and
        // leads, then m-a, m-b and m-c, although they were saved as c, a, b.
        QCOMPARE(ids, (QStringList{"later", "m-a", "m-b", "m-c"}));
    }

    // A missing user id does not throw from watchMatches. It reaches the error callback, no list
    // is delivered, and the stream ends.
    void watchMatchesWithoutUserFails()
    {
        f.storage->values.remove(QStringLiteral("userId"));
        MatchRepository matches(f.db(), f.environment());
        QString error;
        int lists = 0;
        WatchStream stream = matches.watchMatches({},
                                                  {[&lists](QList<MatchWithGame>) { ++lists; },
                                                   [&error](std::exception_ptr e) { error = describeException(e); }});
        QTRY_COMPARE(error, QStringLiteral("No user Id"));
        QCOMPARE(lists, 0);
        QVERIFY(!stream.isActive());
    }

    void watchMatchWithGameFollowsWritesAndDeletion()
    {
        routeMatch(QStringLiteral("m1"));
        MatchRepository matches(f.db(), f.environment());
        QList<MatchWithGame> seen;
        int errors = 0;
        WatchStream stream = matches.watchMatchWithGame(
            QStringLiteral("m1"),
            {[&seen](MatchWithGame pair) { seen << pair; }, [&errors](std::exception_ptr) { ++errors; }});
        // The store starts empty, so this first pair depends on the replies scripted by
        // routeMatch.
        QTRY_COMPARE(seen.size(), 1);
        // The writes return the number of rows changed, which is how a write that did nothing can
        // be told from one that worked.
        QCOMPARE(f.await(matches.updateMatchStatus(QStringLiteral("m1"), MatchStatus::running)), qint64(1));
        QTRY_VERIFY(seen.last().match.status == MatchStatus::running);
        // Joining brings in a user the store doesn't have yet, so a reply for u7 is scripted
        // first.
        f.route("GET", QStringLiteral("/user/info/u7"), repotest::userJson(QStringLiteral("u7")));
        QCOMPARE(f.await(matches.joinMatch(QStringLiteral("m1"), QStringLiteral("u7"))), qint64(1));
        QTRY_VERIFY(seen.last().match.joined.contains(QStringLiteral("u7")));
        // u7 is already in the list, so the second join changes no row and returns 0.
        QCOMPARE(f.await(matches.joinMatch(QStringLiteral("m1"), QStringLiteral("u7"))), qint64(0));
        QCOMPARE(f.await(matches.deleteMatch(QStringLiteral("m1"))), qint64(1));
        QTRY_COMPARE(errors, 1);
        // Deleting the match reports an error but leaves the stream running, unlike the missing
        // user id, which ends it.
        QVERIFY(stream.isActive());
    }

    void saveMatchesIsOneBatch()
    {
        f.route("POST", QStringLiteral("/user/info/multiple"), QJsonArray{repotest::userJson(QStringLiteral("u1"))});
        f.route("POST", QStringLiteral("/games/get-by-ids"), QJsonArray{repotest::gameJson(QStringLiteral("g1"), 1)});
        MatchRepository matches(f.db(), f.environment());
        MatchCompanion broken = companion(QStringLiteral("b"), QStringLiteral("u1"), {}, base);
        // Without a title the store refuses this row. The valid row a stands before it in the
        // batch, so the empty table below shows that a was not kept either.
        broken.title = Value<QString>();
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            f.await(matches.saveMatches({companion(QStringLiteral("a"), QStringLiteral("u1"), {}, base), broken})));
        auto count = [](StoreSession &s) { return s.selectRows(MatchTable()).size(); };
        QCOMPARE(f.await(f.db().read(count)), 0);
        // An empty sync reply is a success that stores nothing.
        f.route("GET", QStringLiteral("/match/sync-from"), QJsonArray{});
        f.await(matches.syncMatchesFrom(base));
        QCOMPARE(f.await(f.db().read(count)), 0);
        // Scripting the same path again replaces the earlier reply. The bulk user and game replies
        // from the top of the test are still in place for this match.
        f.route("GET", QStringLiteral("/match/sync-from"),
                QJsonArray{repotest::matchJson(QStringLiteral("s"), QStringLiteral("u1"), QStringLiteral("g1"), base)});
        f.await(matches.syncMatchesFrom(base));
        QCOMPARE(f.await(f.db().read(count)), 1);
    }
};

// The main function supplies an application object without a GUI, whose event loop the waiting
// checks need. The moc file is included below because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestMatchRepository)
#include "test_match_repository.moc"
