/*
 * Drives two paging list blocs through a MatchService and checks both the state they reach and the
 * requests that left for the backend. A test scripts a route on the fixture, adds an event, waits
 * until the state shows the answer, then reads the paging parameters from the recorded requests.
 * The route has to be in place before the event that asks for it. One fixture serves the whole
 * class, so init resets it and makes a new clock before each test. Where nothing should happen, a
 * test waits a fixed time and counts the requests again.
 */
#include "blocs/games/matches_by_game_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "repositories/repo_test_kit.h"
#include "services/match_service.h"
#include "support/fake_bloc_clock.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace std::chrono_literals;
using repotest::Fixture;

namespace {

// The ids are the prefix plus the index, so gamesJson("a", 2) holds a0 and a1. Pages meant to add
// up need different prefixes, or their ids would repeat; name and slug repeat across prefixes
// anyway.
QJsonArray gamesJson(const QString &prefix, int count)
{
    QJsonArray games;
    for (int n = 0; n < count; ++n)
        games << QJsonObject{{"_id", prefix + QString::number(n)},
                             {"count", n},
                             {"name", "Game " + QString::number(n)},
                             {"background", QJsonValue()},
                             {"slug", "game-" + QString::number(n)}};
    return games;
}

// A missing key gives an empty string, so comparing with "0" also proves that the parameter was
// sent.
QString queryValue(const RecordedRequest &request, const char *key)
{
    return QUrlQuery(request.query).queryItemValue(QLatin1String(key));
}

} // namespace

// The game lists against the in-process fake backend.
class TestGameLists : public QObject
{
    Q_OBJECT

private:
    Fixture f;
    std::shared_ptr<FakeBlocClock> clock;

    // Routes are scripted without "/api" but recorded with it, hence the prefix here. The path
    // must match as a whole, so "/match/platform" does not pick up
    // "/match/player-games-platforms". The result keeps the server's order, which makes last() the
    // newest request.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : f.server.requests())
            if (request.path == QStringLiteral("/api") + path)
                found << request;
        return found;
    }
    QList<int> gameCounts(const PlayerGamesBloc &bloc) const
    {
        QList<int> counts;
        for (const auto &platform : bloc.state().platforms)
            counts << int(platform->games.size());
        return counts;
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so no test has to ask
    // whether the server is up.
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        f.reset();
        clock = std::make_shared<FakeBlocClock>();
    }

    // Walks one platform through its pages with a single bloc. Platform 4 goes from 5 games to 14,
    // stays at 14 on the failed page, then reaches 23 and 26, where a page of 3 is shorter than
    // the limit of 9 and ends it.
    void platformGamesPageByPage()
    {
        // Platform 4 starts with 5 games, 18 with 4 (at its end at once).
        f.route("GET", QStringLiteral("/match/player-games-platforms"),
                QJsonArray{QJsonObject{{"platform", 4}, {"games", gamesJson("a", 5)}},
                           QJsonObject{{"platform", 18}, {"games", gamesJson("b", 4)}}});
        PlayerGamesBloc bloc(std::make_shared<MatchService>(f.storage));
        bloc.setClock(clock);
        bloc.add(LoadPlayerGames{});
        QTRY_COMPARE(bloc.state().platforms.size(), 2);
        QCOMPARE(bloc.state().platforms.at(0)->platform, 4);
        QVERIFY(!bloc.state().platforms.at(0)->hasReachedMax);
        QVERIFY(bloc.state().platforms.at(1)->hasReachedMax);
        // Loading the platforms leaves updatedAt at 0. The answers to later pages set it, the
        // failed one included.
        QCOMPARE(bloc.state().updatedAt, qint64(0));

        struct Step {
            const char *name;
            ScriptedReply reply;
            int askedPage; // the skip sent
            int games; // held afterwards
            // One more than askedPage after a success and equal to it after a failure, so that the
            // same page is asked for again.
            int nextPage;
            PlatformGamesStatus status;
            bool atEnd;
        };
        // clang-format off
        const QList<Step> steps{
            {"nine",          ScriptedReply::json(gamesJson("c", 9)),                          1, 14, 2, PlatformGamesStatus::success, false},
            {"a failed page", ScriptedReply::json(QJsonObject{{"message", "x"}}, 500),         2, 14, 2, PlatformGamesStatus::failure, false},
            {"asked again",   ScriptedReply::json(gamesJson("d", 9)),                          2, 23, 3, PlatformGamesStatus::success, false},
            {"three",         ScriptedReply::json(gamesJson("e", 3)),                          3, 26, 4, PlatformGamesStatus::success, true},
        };
        // clang-format on
        int asked = 0;
        // The steps share the bloc and build on each other: each one expects the games and the
        // page left by the step before, so their order matters.
        for (const Step &step : steps) {
            f.route("GET", QStringLiteral("/match/platform"), step.reply);
            // Made anew for each step and before the event, so it counts this step's changes
            // alone.
            QSignalSpy changes(&bloc, &PlayerGamesBloc::stateChanged);
            clock->advance(1s);
            bloc.add(LoadMorePlatformGames{4});
            // The checks below run as soon as one change is seen, so that first change must
            // already carry the finished page. A separate loading state would make them fail.
            QTRY_VERIFY2(changes.size() == 1, step.name);
            const QList<RecordedRequest> pages = requestsTo(QStringLiteral("/match/platform"));
            QCOMPARE(pages.size(), ++asked);
            QCOMPARE(queryValue(pages.last(), "platform"), QStringLiteral("4"));
            // Here skip carries a page number and not a number of games: with 14 games held, the
            // request says 2.
            QCOMPARE(queryValue(pages.last(), "skip"), QString::number(step.askedPage));
            QCOMPARE(queryValue(pages.last(), "limit"), QStringLiteral("9"));
            const auto &platform = *bloc.state().platforms.at(0);
            QCOMPARE(platform.games.size(), step.games);
            QCOMPARE(platform.page, step.nextPage);
            QCOMPARE(platform.status, step.status);
            QCOMPARE(platform.hasReachedMax, step.atEnd);
            QCOMPARE(bloc.state().updatedAt, clock->wallNow().count());
        }
        // At its end, and for the platform that started at its end, nothing is asked.
        clock->advance(1s);
        bloc.add(LoadMorePlatformGames{4});
        clock->advance(1s);
        bloc.add(LoadMorePlatformGames{18});
        // A platform the state does not hold is ignored with a debug line.
        kit::LogCapture log;
        clock->advance(1s);
        bloc.add(LoadMorePlatformGames{999});
        // Looked for without waiting, so the unknown platform has to be turned away while add is
        // still running.
        QVERIFY(log.contains(QStringLiteral("platform 999, which the state does not hold"), AppLogger::Level::debug));
        // A while for a request that should never be sent.
        QTest::qWait(100);
        QCOMPARE(requestsTo(QStringLiteral("/match/platform")).size(), asked);
        // 26 is 5 + 9 + 9 + 3; platform 18 still has the 4 it began with.
        QCOMPARE(gameCounts(bloc), (QList<int>{26, 4}));
    }

    void anEmptyPageEndsAPlatformAsItIs()
    {
        // Six games keep the platform open after the first load. With 4 it would start at its end,
        // and the wait for hasReachedMax would pass before any page was asked for.
        f.route("GET", QStringLiteral("/match/player-games-platforms"),
                QJsonArray{QJsonObject{{"platform", 7}, {"games", gamesJson("a", 6)}}});
        f.route("GET", QStringLiteral("/match/platform"), QJsonArray{});
        PlayerGamesBloc bloc(std::make_shared<MatchService>(f.storage));
        bloc.setClock(clock);
        bloc.add(LoadPlayerGames{});
        QTRY_COMPARE(bloc.state().platforms.size(), 1);
        bloc.add(LoadMorePlatformGames{7});
        QTRY_VERIFY(bloc.state().platforms.at(0)->hasReachedMax);
        QCOMPARE(bloc.state().platforms.at(0)->games.size(), 6);
        // An empty page does not move the page number, unlike the short page of three above, which
        // moved it from 3 to 4.
        QCOMPARE(bloc.state().platforms.at(0)->page, 1);
        bloc.add(ResetPlayerGames{});
        // Checked right after add, so the reset has to be done by the time add returns.
        QVERIFY(bloc.state().platforms.isEmpty());
        QCOMPARE(bloc.state().updatedAt, qint64(0));
    }

    void matchesByGamePages()
    {
        // Ids run from "from" upwards: matchesJson(20, 5) gives m20 to m24. The dates are all
        // equal, so the order of the rows is told by their ids alone.
        auto matchesJson = [](int from, int count) {
            QJsonArray rows;
            for (int n = from; n < from + count; ++n)
                rows << repotest::matchJson(QStringLiteral("m%1").arg(n), QStringLiteral("u1"), QStringLiteral("g1"),
                                            QDateTime(QDate(2024, 6, 1), QTime(20, 0), Qt::UTC));
            return rows;
        };
        // The 4 in this path is how PlatformId::pc is sent; the 7 further down is
        // PlatformId::switch1.
        const QString path = QStringLiteral("/match/by-platform-and-game/4/g1");
        MatchesByGameBloc bloc(std::make_shared<MatchService>(f.storage));
        // Exactly 20 keeps going; the next page asks with skip 20; a short page ends it.
        f.route("GET", path, matchesJson(0, 20));
        bloc.add(LoadMatchesByGame{PlatformId::pc, QStringLiteral("g1")});
        QTRY_COMPARE(bloc.state().matches.size(), 20);
        QVERIFY(!bloc.state().hasReachedMax);
        QCOMPARE(bloc.state().status, BlocStatus::success);
        QCOMPARE(queryValue(requestsTo(path).last(), "skip"), QStringLiteral("0"));
        // This list is asked for without an Authorization header.
        QVERIFY(!requestsTo(path).last().hasHeader("Authorization"));
        // Two overlapping loads (the page scrolled twice near its end) give one page.
        f.route("GET", path, ScriptedReply::json(matchesJson(20, 5)).after(150ms));
        bloc.add(LoadMatchesByGame{PlatformId::pc, QStringLiteral("g1")});
        // The 150 ms delay keeps the first load under way when this one arrives, so it has to be
        // dropped and not queued.
        bloc.add(LoadMatchesByGame{PlatformId::pc, QStringLiteral("g1")});
        QTRY_COMPARE(bloc.state().matches.size(), 25);
        // A while for a second page that should never be asked for.
        QTest::qWait(300);
        QCOMPARE(bloc.state().matches.size(), 25);
        // Two in all: the first page and the one that both loads share.
        QCOMPARE(requestsTo(path).size(), 2);
        QCOMPARE(queryValue(requestsTo(path).last(), "skip"), QStringLiteral("20"));
        QVERIFY(bloc.state().hasReachedMax);
        QCOMPARE(bloc.state().matches.at(24).id, QStringLiteral("m24"));
        // Another game after the page closed shows only that game's matches, even when the
        // first game's page was still on its way.
        bloc.add(ResetMatchesByGame{});
        const QString other = QStringLiteral("/match/by-platform-and-game/7/g2");
        f.route("GET", path, ScriptedReply::json(matchesJson(0, 20)).after(300ms));
        bloc.add(LoadMatchesByGame{PlatformId::pc, QStringLiteral("g1")});
        // The reset has to let go of the running load as well as the matches. Otherwise the g2
        // load would be dropped like the second of the overlapping loads above.
        bloc.add(ResetMatchesByGame{});
        f.route("GET", other, matchesJson(50, 2));
        bloc.add(LoadMatchesByGame{PlatformId::switch1, QStringLiteral("g2")});
        QTRY_COMPARE(bloc.state().matches.size(), 2);
        // A while for the stale answer, which must not replace the new one.
        QTest::qWait(400);
        // The 400 ms outlast the 300 ms of the stale answer, whose 20 rows would show here as a
        // changed size.
        QCOMPARE(bloc.state().matches.size(), 2);
        QCOMPARE(bloc.state().matches.at(0).id, QStringLiteral("m50"));
    }

    // A dropped connection on the second page sets the status to failure but leaves the 20 matches
    // and the position alone, so the following load sends skip 20 again.
    void aFailedMatchPageKeepsWhatWasLoaded()
    {
        const QString path = QStringLiteral("/match/by-platform-and-game/4/g1");
        QJsonArray twenty;
        for (int n = 0; n < 20; ++n)
            twenty << repotest::matchJson(QStringLiteral("m%1").arg(n), QStringLiteral("u1"), QStringLiteral("g1"),
                                          QDateTime(QDate(2024, 6, 1), QTime(20, 0), Qt::UTC));
        MatchesByGameBloc bloc(std::make_shared<MatchService>(f.storage));
        f.route("GET", path, twenty);
        bloc.add(LoadMatchesByGame{PlatformId::pc, QStringLiteral("g1")});
        QTRY_COMPARE(bloc.state().matches.size(), 20);
        f.route("GET", path, ScriptedReply::dropped());
        bloc.add(LoadMatchesByGame{PlatformId::pc, QStringLiteral("g1")});
        QTRY_COMPARE(bloc.state().status, BlocStatus::failure);
        QCOMPARE(bloc.state().matches.size(), 20);
        // The next load asks again from where it stopped.
        f.route("GET", path, QJsonArray{});
        bloc.add(LoadMatchesByGame{PlatformId::pc, QStringLiteral("g1")});
        // The status was failure just before, so this wait cannot pass until the new answer is in.
        QTRY_COMPARE(bloc.state().status, BlocStatus::success);
        QCOMPARE(queryValue(requestsTo(path).last(), "skip"), QStringLiteral("20"));
    }
};

// The blocs need an event loop for their requests but no display. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestGameLists)
#include "test_game_lists.moc"
