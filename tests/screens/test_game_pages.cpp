// The game page over MatchesByGameBloc and the in-process REST fake: the spinner until the
// game row comes (for ever when it fails, while its matches are asked all the same), the tiles
// and their time line, one page per end of the scroll, the reset when it closes, and the
// platform-games page's spinner.

#include "blocs/games/matches_by_game_bloc.h"
#include "components/lists/near_end_watcher.h"
#include "components/media/game_image_card.h"
#include "components/media/game_results_grid.h"
#include "screens/browse_kit.h"
#include "screens/games/game_page.h"
#include "screens/games/match_tile_list.h"
#include "screens/games/matches_by_game_list.h"
#include "screens/games/platform_games_page.h"
#include "screens/page_test_kit.h"
#include "screens/shell_kit.h"
#include "services/match_service.h"
#include "services/service_test_kit.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The id is taken by value because a coroutine copies its parameters into its own frame; a
// reference would still point at the caller's string.
QCoro::Task<GameData> gameRow(QString id)
{
    GameData game;
    game.id = id;
    game.name = QStringLiteral("Rocket League");
    game.description = QStringLiteral("Cars and a ball.");
    co_return game;
}

// The co_return is never reached, but it makes this function a coroutine. The exception is
// therefore kept in the task and comes out where the task is awaited; without that line it would
// leave the call itself.
QCoro::Task<GameData> noGame(QString)
{
    throw std::runtime_error("NO_GAME_FOUND");
    co_return GameData{};
}

QCoro::Task<QList<RawgGame>> noPlatformGames(QString)
{
    throw std::runtime_error("the game database did not answer");
    co_return {};
}

QCoro::Task<QList<RawgGame>> somePlatformGames(QString)
{
    co_return QList<RawgGame>{{QStringLiteral("Hades"), 7, std::nullopt}, {QStringLiteral("Celeste"), 9, std::nullopt}};
}

} // namespace

// The tests of the game page queue answers in m_pages, make a bloc over a real MatchService and
// hand it to the page with a fake game loader. Replies come through the event loop, so results are
// waited for with the QTRY macros, and fixed waits stand where something must not happen.
class TestGamePages : public QObject
{
    Q_OBJECT

    FakeRestServer m_server;
    std::shared_ptr<kit::MemorySecureStore> m_storage = std::make_shared<kit::MemorySecureStore>();
    // Pages of matches in the order they are asked for.
    QList<QJsonArray> m_pages;
    QStringList m_pushed;

    // Returned by value, so a test can swap a part before it opens the page, as
    // aFailedGameKeepsTheSpinner does with the game loader.
    BrowseContext context(std::shared_ptr<MatchesByGameBloc> bloc)
    {
        BrowseContext c;
        c.matchesByGame = std::move(bloc);
        c.game = &gameRow;
        c.push = [this](const QString &location, QVariant) { m_pushed << location; };
        return c;
    }

    // Gives the whole query string of each request for game g1, so comparing with "skip=0" also
    // proves that the query held nothing else. Pages opened with PlatformId::pc are looked for
    // under platform 4.
    QStringList skipsAsked() const
    {
        QStringList skips;
        for (const RecordedRequest &request : m_server.requests())
            if (request.path.startsWith(QStringLiteral("/match/by-platform-and-game/4/g1")))
                skips << request.query;
        return skips;
    }

    // Match i is dated i days after from, and just the even ones have a description: page(0, 3,
    // from) gives matches 0 and 2 with "mics on" and match 1 without.
    static QJsonArray page(int first, int count, const QDateTime &from)
    {
        QJsonArray matches;
        for (int i = first; i < first + count; ++i)
            matches << browsekit::matchJson(i, from.addDays(i), i % 2 ? QString() : QStringLiteral("mics on"));
        return matches;
    }

private slots:
    void initTestCase()
    {
        shellkit::setUpApplication();
        pagekit::setUpApplication(m_server);
    }

    // The router is set after clear(), which drops the one before it. It reads m_pages when a
    // request comes, so a test can fill the queue later.
    void init()
    {
        m_server.clear();
        m_pages.clear();
        m_pushed.clear();
        m_server.setRouter([this](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            // A request takes the next page in the queue whatever skip it asks for, so a request
            // too many shows up as extra rows. With the queue empty the answer is an empty list,
            // not an error.
            if (request.path.startsWith(QStringLiteral("/match/by-platform-and-game/")))
                return ScriptedReply::json(m_pages.isEmpty() ? QJsonArray() : m_pages.takeFirst());
            return std::nullopt;
        });
    }

    // Three matches are fewer than a page of 20, so one request has to be enough. The expected
    // height counts three gaps for three tiles: the last tile has one too.
    void theGameThenItsMatches()
    {
        m_pages = {page(0, 3, QDateTime::currentDateTime().addDays(1))};
        auto bloc = std::make_shared<MatchesByGameBloc>(std::make_shared<MatchService>(m_storage));
        GamePage page(PlatformId::pc, QStringLiteral("g1"), context(bloc));
        page.resize(1100, 700);
        page.show();
        QTRY_VERIFY(page.showsGame());
        QCOMPARE(page.findChild<GameImageCard *>()->title(), QStringLiteral("Rocket League"));
        QTRY_COMPARE(page.matchesList()->shows(), MatchesByGameList::Shows::tiles);
        MatchTileList *tiles = page.matchesList()->tiles();
        QCOMPARE(tiles->model().rowCount(), 3);
        // Tiles with a description are the taller ones; the list is as high as its tiles.
        QCOMPARE(tiles->height(), MatchTileList::kTallTile * 2 + MatchTileList::kShortTile + 3 * MatchTileList::kGap);
        // Rows can be in the model before the view has laid them out, so a valid rectangle is
        // waited for before measuring and clicking.
        QTRY_VERIFY(tiles->visualRect(tiles->model().index(1, 0)).isValid());
        QCOMPARE(tiles->visualRect(tiles->model().index(0, 0)).height(), MatchTileList::kTallTile);
        QCOMPARE(tiles->visualRect(tiles->model().index(1, 0)).height(), MatchTileList::kShortTile);
        QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {},
                          tiles->visualRect(tiles->model().index(1, 0)).center());
        QCOMPARE(m_pushed, QStringList{QStringLiteral("/match/bg1")});
        QCOMPARE(skipsAsked(), QStringList{QStringLiteral("skip=0")});
    }

    void aFailedGameKeepsTheSpinner()
    {
        m_pages = {page(0, 2, QDateTime::currentDateTime().addDays(1))};
        auto bloc = std::make_shared<MatchesByGameBloc>(std::make_shared<MatchService>(m_storage));
        BrowseContext c = context(bloc);
        c.game = &noGame;
        GamePage page(PlatformId::pc, QStringLiteral("g1"), c);
        page.resize(1100, 700);
        page.show();
        // Its matches are asked for all the same, and held, but not shown.
        QTRY_COMPARE(bloc->state().matches.size(), 2);
        // A while for a page that should never show.
        QTest::qWait(50);
        QVERIFY(!page.showsGame());
        QVERIFY(!page.matchesList()->isVisible());
    }

    // The clock is a fixed value passed in, so the expected weekday holds on whatever day the
    // tests run. A match whose time equals now already counts as in progress, as does one a minute
    // past.
    void theTimeLine_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("shown");
        const QDateTime now(QDate(2026, 12, 17), QTime(20, 0));
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("to come: its date and time")
            << QDateTime(QDate(2026, 12, 19), QTime(21, 30)) << "Sat, 19 Dec · 21:30" << now;
        QTest::newRow("passed: in progress, whatever its status")
            << QDateTime(QDate(2026, 12, 17), QTime(19, 59)) << "In progress" << now;
        QTest::newRow("now: in progress") << now << "In progress" << now;
    }

    void theTimeLine()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, shown);
        QFETCH(QDateTime, now);
        QCOMPARE(MatchTileList::timeText(date, now), shown);
    }

    // Takes the time line through the JSON, the service and the model, where theTimeLine calls the
    // function alone. The text is read from the accessible role, so no layout is needed.
    void aPassedMatchReadsInProgressOnItsTile()
    {
        QJsonArray matches;
        QJsonObject finished = browsekit::matchJson(0, QDateTime::currentDateTime().addDays(-3));
        finished.insert(QStringLiteral("status"), 2);
        matches << finished;
        m_pages = {matches};
        auto bloc = std::make_shared<MatchesByGameBloc>(std::make_shared<MatchService>(m_storage));
        GamePage page(PlatformId::pc, QStringLiteral("g1"), context(bloc));
        page.show();
        QTRY_COMPARE(page.matchesList()->shows(), MatchesByGameList::Shows::tiles);
        const QModelIndex tile = page.matchesList()->tiles()->model().index(0, 0);
        QCOMPARE(tile.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Open lobby 1, In progress"));
    }

    // Queues 20, 5 and 5 matches. The last five are there to be noticed: a third request would
    // lift the count from 25 to 30. The second one asks with skip=20, the number of matches
    // already held.
    void twoQuickArrivalsAtTheEndGiveOnePage()
    {
        const QDateTime from = QDateTime::currentDateTime().addDays(1);
        m_pages = {page(0, MatchesByGameBloc::kPageSize, from), page(20, 5, from), page(25, 5, from)};
        // Made outside the inner block so that it outlives the page and its state can be checked
        // afterwards.
        auto bloc = std::make_shared<MatchesByGameBloc>(std::make_shared<MatchService>(m_storage));
        {
            GamePage page(PlatformId::pc, QStringLiteral("g1"), context(bloc));
            page.resize(1100, 700);
            page.show();
            QTRY_COMPARE(page.matchesList()->tiles()->model().rowCount(), 20);
            QScrollBar *bar = page.scrollArea()->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            // At the end, away, and back before the page has come.
            bar->setValue(bar->maximum());
            // No event loop runs between these calls, so no reply can come in between the two
            // arrivals.
            bar->setValue(0);
            bar->setValue(bar->maximum());
            QTRY_COMPARE(page.matchesList()->tiles()->model().rowCount(), 25);
            // A while for a third page that should never be asked for.
            QTest::qWait(100);
            QCOMPARE(page.matchesList()->tiles()->model().rowCount(), 25);
            QCOMPARE(skipsAsked(), (QStringList{QStringLiteral("skip=0"), QStringLiteral("skip=20")}));
            // A short page was the last: the end asks nothing more, not even while the user rests there.
            auto *watcher = page.findChild<NearEndWatcher *>();
            QVERIFY(watcher);
            // Made after the second page has come, so it counts new asks alone: the watcher itself
            // must stay quiet.
            QSignalSpy asks(watcher, &NearEndWatcher::nearEnd);
            bar->setValue(0);
            bar->setValue(bar->maximum());
            // A while for an ask that should never come.
            QTest::qWait(500);
            QCOMPARE(skipsAsked().size(), 2);
            QCOMPARE(asks.count(), 0);
        }
        // Closing the page empties the holder for the next game.
        QCOMPARE(bloc->state(), MatchesByGameState{});
    }

    void thePlatformGamesPage_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("games: one card each") << true;
        QTest::newRow("a failed request: the spinner stays") << false;
    }

    void thePlatformGamesPage()
    {
        QFETCH(bool, answers);
        BrowseContext c;
        c.platformGames = answers ? &somePlatformGames : &noPlatformGames;
        PlatformGamesPage page(QStringLiteral("4"), c);
        page.show();
        if (answers) {
            QTRY_VERIFY(page.showsGames());
        } else {
            // A while for games that should never show.
            QTest::qWait(50);
        }
        // Not showing games is also how the page starts, so without the wait above, the failed row
        // would pass before the failure had arrived.
        QCOMPARE(page.showsGames(), answers);
        if (answers)
            QCOMPARE(page.games()->games().size(), 2);
    }
};

// Q_OBJECT in a .cpp file needs the .moc include after the class, or the meta-object code is
// missing at link time.
QTEST_MAIN(TestGamePages)
#include "test_game_pages.moc"
