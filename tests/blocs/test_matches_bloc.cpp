#include "blocs/matches/matches_bloc.h"
#include "database/conversions.h"
#include "repositories/match_repository.h"
#include "repositories/repo_test_kit.h"
#include "support/fake_bloc_clock.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace std::chrono_literals;
using repotest::Fixture;

// The match lists over the real store file, with the backend faked in process.
class TestMatchesBloc : public QObject
{
    Q_OBJECT

private:
    Fixture f;
    const QDateTime base = QDateTime(QDate(2024, 6, 1), QTime(20, 0), Qt::UTC);
    std::shared_ptr<FakeBlocClock> clock;
    std::unique_ptr<MatchRepository> repo;
    std::unique_ptr<MatchesBloc> bloc;

    // Match n of the player's, dated n hours before base (so match 0 is the newest).
    QJsonObject mine(int n, const QString &owner = repotest::self)
    {
        return repotest::matchJson(QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0')), owner, QStringLiteral("g1"),
                                   base.addSecs(-3600 * n));
    }
    QJsonArray page(int from, int count)
    {
        QJsonArray rows;
        for (int n = from; n < from + count; ++n)
            rows << mine(n);
        return rows;
    }
    void store(int count)
    {
        QList<MatchCompanion> rows;
        for (int n = 0; n < count; ++n)
            rows << toMatchCompanion(Match::fromJson(mine(n)));
        f.await(repo->saveMatches(rows));
    }
    // The player's list on the backend, served ten (the query's limit) at a time after the
    // cursor's match, newest first, unless a test routes the path to a reply of its own.
    QJsonArray backendMatches;
    void serveBackendList()
    {
        f.server.setRouter([this](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
            if (const auto it = f.routes.constFind(key); it != f.routes.cend())
                return *it;
            if (request.path != QStringLiteral("/api/match/player-matches"))
                return std::nullopt;
            const QUrlQuery query(request.query);
            const QString cursor = query.queryItemValue(QStringLiteral("cursor"));
            const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
            qsizetype start = 0;
            for (qsizetype i = 0; i < backendMatches.size() && !cursor.isEmpty(); ++i)
                if (backendMatches.at(i).toObject().value(QLatin1String("_id")).toString() == cursor)
                    start = i + 1;
            QJsonArray rows;
            for (qsizetype i = start; i < backendMatches.size() && rows.size() < limit; ++i)
                rows << backendMatches.at(i);
            return ScriptedReply::json(rows);
        });
    }
    int fetches() const { return f.requestsTo(QStringLiteral("/match/player-matches")); }
    QStringList fetchQueries() const
    {
        QStringList queries;
        for (const RecordedRequest &request : f.server.requests())
            if (request.path == QStringLiteral("/api/match/player-matches"))
                queries << request.query;
        return queries;
    }
    QString lastFetchQuery() const
    {
        QString query;
        for (const RecordedRequest &request : f.server.requests())
            if (request.path == QStringLiteral("/api/match/player-matches"))
                query = request.query;
        return query;
    }
    const MatchesFilterState *list(MatchesFilterType type = MatchesFilterType::all) const
    {
        return bloc->state().filter(type);
    }
    int rows(MatchesFilterType type = MatchesFilterType::all) const
    {
        const MatchesFilterState *held = list(type);
        return held ? int(held->matches.size()) : -1;
    }
    // Lets the throttle of the load-more events pass the next one.
    void nextLoad() { clock->advance(200ms); }
    void loadMore(MatchesFilterType type = MatchesFilterType::all, int limit = 10)
    {
        nextLoad();
        MatchesQuery query = MatchesBloc::nextPageQuery(*list(type));
        query.limit = limit;
        bloc->add(LoadMoreMatches{query});
    }
    // Changes match m00 in the store and waits until the list shows it, so every delivery the
    // bloc had coming before that change has arrived.
    void settleThroughAChange(MatchStatus status, MatchesFilterType type = MatchesFilterType::all)
    {
        f.await(repo->updateMatchStatus(QStringLiteral("m00"), status));
        QTRY_VERIFY(list(type) && !list(type)->matches.isEmpty()
                    && list(type)->matches.constFirst().match.status == status);
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        f.reset();
        auto job = [](StoreSession &s) {
            s.deleteAll(MatchTable());
            s.deleteAll(GameTable());
            s.deleteAll(UserTable());
        };
        f.await(f.db().write({}, std::move(job)));
        f.route("POST", QStringLiteral("/user/info/multiple"),
                QJsonArray{repotest::userJson(repotest::self), repotest::userJson(QStringLiteral("x"))});
        f.route("POST", QStringLiteral("/games/get-by-ids"), QJsonArray{repotest::gameJson(QStringLiteral("g1"), 1)});
        backendMatches = page(0, 30);
        serveBackendList();
        clock = std::make_shared<FakeBlocClock>();
        repo = std::make_unique<MatchRepository>(f.db(), f.environment());
        bloc = std::make_unique<MatchesBloc>(repo.get());
        bloc->setClock(clock);
    }
    void cleanup()
    {
        bloc.reset();
        repo.reset();
    }

    // Each load stores the backend's next page, after the last match fetched, and widens the
    // watch by its size; once a page comes back short, loads only widen the watch, and the list
    // ends when the store has no more rows either.
    void eachLoadFetchesTheNextPageUntilTheBackendEnds()
    {
        backendMatches = page(0, 25);
        bloc->add(SelectMatchesFilter{MatchesFilterType::all});
        QTRY_COMPARE(rows(), 10);
        QCOMPARE(list()->status, BlocStatus::success);
        QVERIFY(!list()->hasReachedMax);
        QCOMPARE(bloc->state().updatedAt, clock->wallNow().count());
        loadMore();
        QTRY_COMPARE(rows(), 20);
        QVERIFY(!list()->hasReachedMax);
        // A store change the watch follows does not move where the backend's next page starts.
        f.await(repo->deleteMatch(QStringLiteral("m19")));
        QTRY_COMPARE(rows(), 19);
        loadMore();
        QTRY_COMPARE(rows(), 24);
        QCOMPARE(list()->matches.constLast().match.id, QStringLiteral("m24"));
        QVERIFY(list()->hasReachedMax);
        const QString first = QStringLiteral("type=all&sort=desc&limit=10&sortBy=date");
        QCOMPARE(fetchQueries(),
                 (QStringList{first, first + QStringLiteral("&cursor=m09"), first + QStringLiteral("&cursor=m19")}));
        loadMore();
        settleThroughAChange(MatchStatus::running);
        QCOMPARE(fetches(), 3);
    }

    // The backend's list at its end on a full page: the next page is empty, and the list ends.
    void aFullLastPageEndsWithTheEmptyOneAfterIt()
    {
        backendMatches = page(0, 20);
        bloc->add(SelectMatchesFilter{MatchesFilterType::created});
        QTRY_COMPARE(rows(MatchesFilterType::created), 10);
        loadMore(MatchesFilterType::created);
        QTRY_COMPARE(rows(MatchesFilterType::created), 20);
        QVERIFY(!list(MatchesFilterType::created)->hasReachedMax);
        loadMore(MatchesFilterType::created);
        QTRY_VERIFY(list(MatchesFilterType::created)->hasReachedMax);
        QCOMPARE(rows(MatchesFilterType::created), 20);
        QCOMPARE(fetches(), 3);
    }

    void aShortPageSetsTheEnd()
    {
        f.route("GET", QStringLiteral("/match/player-matches"), page(0, 3));
        bloc->add(SelectMatchesFilter{MatchesFilterType::created});
        QTRY_COMPARE(rows(MatchesFilterType::created), 3);
        QVERIFY(list(MatchesFilterType::created)->hasReachedMax);
        QCOMPARE(bloc->state().filterType, MatchesFilterType::created);
        QCOMPARE(lastFetchQuery(), QStringLiteral("type=created&sort=desc&limit=10&sortBy=date"));
        loadMore(MatchesFilterType::created);
        settleThroughAChange(MatchStatus::running, MatchesFilterType::created);
        QCOMPARE(rows(MatchesFilterType::created), 3);
        QCOMPARE(fetches(), 1);
    }

    void theSixMinuteRule_data()
    {
        QTest::addColumn<qint64>("secondsSincePage");
        QTest::addColumn<bool>("grows");
        // clang-format off
        QTest::newRow("at once")        << qint64(0)        << true;
        QTest::newRow("5 min 59 s")     << qint64(6 * 60 - 1) << true;
        QTest::newRow("6 min")          << qint64(6 * 60)   << false;
        QTest::newRow("an hour")        << qint64(3600)     << false;
        // A clock set back: the age is negative, fewer than six minutes.
        QTest::newRow("clock set back") << qint64(-3600)    << true;
        // clang-format on
    }
    void theSixMinuteRule()
    {
        QFETCH(qint64, secondsSincePage);
        QFETCH(bool, grows);
        store(30);
        bloc->add(SelectMatchesFilter{MatchesFilterType::all});
        QTRY_COMPARE(rows(), 10);
        clock->setWall(clock->wallNow() + std::chrono::seconds(secondsSincePage));
        nextLoad();
        bloc->add(SelectMatchesFilter{MatchesFilterType::all});
        if (grows)
            QTRY_COMPARE(rows(), 20);
        settleThroughAChange(MatchStatus::running);
        QCOMPARE(rows(), grows ? 20 : 10);
        // Growing brings the backend's next page.
        QCOMPARE(fetches(), grows ? 2 : 1);
    }

    void listsNotYetSuccessfulLoadWhateverTheirAge()
    {
        // A new list is fetched an hour after another list's page; a failed one is only watched.
        store(12);
        bloc->add(SelectMatchesFilter{MatchesFilterType::all});
        QTRY_COMPARE(rows(), 10);
        clock->advance(1h);
        f.route("GET", QStringLiteral("/match/player-matches"),
                ScriptedReply::json(QJsonObject{{"message", "x"}}, 500));
        bloc->add(SelectMatchesFilter{MatchesFilterType::created});
        QTRY_COMPARE(list(MatchesFilterType::created)->status, BlocStatus::failure);
        QCOMPARE(fetches(), 2);
        QCOMPARE(bloc->state().updatedAt, clock->wallNow().count());
        clock->advance(1h);
        bloc->add(SelectMatchesFilter{MatchesFilterType::created});
        QTRY_COMPARE(rows(MatchesFilterType::created), 10);
        QCOMPARE(list(MatchesFilterType::created)->status, BlocStatus::success);
        QCOMPARE(fetches(), 2);
        QCOMPARE(bloc->state().filters.size(), 2);
        QCOMPARE(bloc->state().filters.constFirst().type, MatchesFilterType::all);
    }

    void afterAResetNothingBringsAListBack()
    {
        store(12);
        bloc->add(SelectMatchesFilter{MatchesFilterType::all});
        QTRY_COMPARE(rows(), 10);
        bloc->add(ResetMatches{});
        QVERIFY(bloc->state().filters.isEmpty());
        QCOMPARE(bloc->state().updatedAt, qint64(0));
        // A store change: the list's watch ended with the reset.
        QSignalSpy changes(bloc.get(), &MatchesBloc::stateChanged);
        f.await(repo->updateMatchStatus(QStringLiteral("m00"), MatchStatus::running));
        // A late delivery of a page.
        bloc->add(MatchesPageReceived{MatchesFilterType::all, {}, 10});
        // A load whose page was on its way when the reset came opens no watch afterwards.
        f.route("GET", QStringLiteral("/match/player-matches"), ScriptedReply::json(page(0, 10)).after(200ms));
        nextLoad();
        bloc->add(SelectMatchesFilter{MatchesFilterType::joined});
        QTRY_COMPARE(fetches(), 2);
        bloc->add(ResetMatches{});
        changes.clear();
        QTest::qWait(400); // the delayed page arrives and is stored
        f.await(repo->updateMatchStatus(QStringLiteral("m01"), MatchStatus::running));
        // A while for a change that should never reach the reset holder.
        QTest::qWait(100);
        QCOMPARE(changes.size(), 0);
        QVERIFY(bloc->state().filters.isEmpty());
    }

    void aCancelledMatchTurnsInEveryList()
    {
        store(12);
        bloc->add(SelectMatchesFilter{MatchesFilterType::all});
        QTRY_COMPARE(rows(), 10);
        nextLoad();
        bloc->add(SelectMatchesFilter{MatchesFilterType::created});
        QTRY_COMPARE(rows(MatchesFilterType::created), 10);
        // What the "match:cancelled" listener does: the stored row's status changes.
        f.await(repo->updateMatchStatus(QStringLiteral("m03"), MatchStatus::cancelled));
        for (MatchesFilterType type : {MatchesFilterType::all, MatchesFilterType::created})
            QTRY_COMPARE(list(type)->matches.at(3).match.status, MatchStatus::cancelled);
        QCOMPARE(list()->matches.at(2).match.status, MatchStatus::waiting);
        // The event does the same at once, and one for a match no list holds changes nothing.
        bloc->add(UpdateMatchStatus{QStringLiteral("m04"), MatchStatus::cancelled});
        QCOMPARE(list(MatchesFilterType::created)->matches.at(4).match.status, MatchStatus::cancelled);
        QSignalSpy changes(bloc.get(), &MatchesBloc::stateChanged);
        bloc->add(UpdateMatchStatus{QStringLiteral("nobody"), MatchStatus::cancelled});
        QCOMPARE(changes.size(), 0);
    }

    void aLoadForAListTheStateDoesNotHoldIsIgnored()
    {
        kit::LogCapture log;
        MatchesQuery query;
        query.type = MatchesFilterType::joined;
        bloc->add(LoadMoreMatches{query});
        QVERIFY(log.contains(QStringLiteral("MatchesBloc: a load for the list joined"), AppLogger::Level::debug));
        QCOMPARE(fetches(), 0);
        QVERIFY(bloc->state().filters.isEmpty());
    }

    void theSelectedMatchFollowsTheStoreUntilStopped()
    {
        store(3);
        bloc->add(WatchSelectedMatch{QStringLiteral("m01")});
        QTRY_VERIFY(bloc->state().selectedMatch.has_value());
        QCOMPARE(bloc->state().selectedMatch->match.id, QStringLiteral("m01"));
        QCOMPARE(bloc->state().selectedMatch->game.id, QStringLiteral("g1"));
        f.await(repo->updateMatchStatus(QStringLiteral("m01"), MatchStatus::running));
        QTRY_COMPARE(bloc->state().selectedMatch->match.status, MatchStatus::running);
        // Another match: the first one's watch ends and the state holds no match meanwhile.
        bloc->add(WatchSelectedMatch{QStringLiteral("m02")});
        QVERIFY(!bloc->state().selectedMatch.has_value());
        QTRY_VERIFY(bloc->state().selectedMatch.has_value());
        QCOMPARE(bloc->state().selectedMatch->match.id, QStringLiteral("m02"));
        bloc->add(StopWatchingSelectedMatch{});
        QVERIFY(!bloc->state().selectedMatch.has_value());
        f.await(repo->updateMatchStatus(QStringLiteral("m02"), MatchStatus::running));
        f.await(repo->updateMatchStatus(QStringLiteral("m01"), MatchStatus::finished));
        // A while for a change that should never reach the holder.
        QTest::qWait(100);
        QVERIFY(!bloc->state().selectedMatch.has_value());
    }
};

QTEST_GUILESS_MAIN(TestMatchesBloc)
#include "test_matches_bloc.moc"
