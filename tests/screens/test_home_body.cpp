// The home page's body over PlayerGamesBloc and the in-process REST fake: what it shows for the
// load's state and the platforms' games, the match-count label, the carousel's sizes, its
// chevrons and end test, a page appended in place, and where cards and the button lead.

#include "blocs/games/player_games_bloc.h"
#include "components/buttons/hover_icon_button.h"
#include "components/buttons/new_match_button.h"
#include "components/lists/keyed_list_view.h"
#include "screens/browse_kit.h"
#include "screens/home/home_empty_state.h"
#include "screens/home/home_page.h"
#include "screens/home/home_platform_list.h"
#include "screens/home/platform_games_carousel.h"
#include "screens/home/platform_games_section.h"
#include "screens/page_test_kit.h"
#include "screens/shell_kit.h"
#include "services/match_service.h"
#include "services/service_test_kit.h"

#include <QScrollBar>
#include <QTest>

namespace {

// The session load counts as running until the test opens the gate. The gate is taken by value, so
// the coroutine's frame has its own share in owning it.
QCoro::Task<std::optional<UserProfile>> loadAfterGate(std::shared_ptr<ManualGate> gate)
{
    co_await shellkit::waitAtGate(std::move(gate));
    co_return UserProfile::fromJson(shellkit::profileJson());
}

} // namespace

// The server builds its answers from the fields below when a request comes, so a test sets them
// first and then loads. The first load gives the platforms with their opening games; further pages
// come for one platform at a time. The tests work at three levels: a carousel alone, the platform
// list, and the whole HomePage with its session load held at a gate.
class TestHomeBody : public QObject
{
    Q_OBJECT

    FakeRestServer m_server;
    std::shared_ptr<kit::MemorySecureStore> m_storage = std::make_shared<kit::MemorySecureStore>();
    // What the backend holds: games per platform for the first answer, and the further pages.
    QList<int> m_platforms;
    // Games given to each platform in the first answer. Zero makes platforms without games, which
    // the page shows differently from no platforms.
    int m_firstGames = 6;
    QList<QJsonArray> m_pages;
    QStringList m_pushed;
    // Checked before m_pages, so a failed request takes no page out of the queue.
    bool m_failPages = false;

    // QTRY_COMPARE leaves its function with a bare return when it fails, which would not compile
    // in one that returns a value, hence the void lambda. After a failure just the lambda ends,
    // and the bloc is still returned. With m_platforms empty the wait is over at once.
    std::shared_ptr<PlayerGamesBloc> loadedBloc()
    {
        auto bloc = std::make_shared<PlayerGamesBloc>(std::make_shared<MatchService>(m_storage));
        bloc->add(LoadPlayerGames{});
        [&] { QTRY_COMPARE(bloc->state().platforms.size(), m_platforms.size()); }();
        return bloc;
    }

    // Compares the whole path, so the first load at /match/player-games-platforms is not counted.
    int pageRequests() const
    {
        int count = 0;
        for (const RecordedRequest &request : m_server.requests())
            count += request.path == QStringLiteral("/match/platform") ? 1 : 0;
        return count;
    }

    // A carousel of platform 4 alone, following the holder as its section does.
    std::unique_ptr<PlatformGamesCarousel> carouselOf(std::shared_ptr<PlayerGamesBloc> bloc, int width)
    {
        auto carousel = std::make_unique<PlatformGamesCarousel>(4, bloc, nullptr);
        // The lambda's copy of bloc keeps it alive as long as the connection, so a caller may pass
        // a temporary, as aScrollThatSettlesAtTheEndAsksOnce does. The connection ends with the
        // carousel, its context object, so view is not used after that. Platform 4 has to be in
        // the loaded state, since its games are read straight away.
        const auto follow = [bloc, view = carousel.get()] {
            view->setGames(bloc->state().platform(4)->games,
                           bloc->state().platform(4)->status == PlatformGamesStatus::failure);
        };
        connect(bloc.get(), &BlocBase::stateChanged, carousel.get(), follow);
        // The bloc is already loaded here and that change has been signalled, so its games are
        // handed over once by hand.
        follow();
        carousel->resize(width, 100);
        carousel->show();
        return carousel;
    }

private slots:
    void initTestCase()
    {
        shellkit::setUpApplication();
        pagekit::setUpApplication(m_server);
        m_storage->values = {{QStringLiteral("token"), kit::storedToken}};
    }

    void init()
    {
        m_server.clear(); // and its router
        m_server.setRouter([this](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path == QStringLiteral("/match/player-games-platforms")) {
                QJsonArray platforms;
                for (int platform : std::as_const(m_platforms))
                    platforms << QJsonObject{{"platform", platform}, {"games", browsekit::gamesJson(0, m_firstGames)}};
                return ScriptedReply::json(platforms);
            }
            if (request.path.startsWith(QStringLiteral("/match/platform")) && m_failPages)
                return ScriptedReply::json(QJsonObject{}, 500);
            if (request.path.startsWith(QStringLiteral("/match/platform")))
                return ScriptedReply::json(m_pages.isEmpty() ? QJsonArray() : m_pages.takeFirst());
            return std::nullopt;
        });
        m_platforms = {4, 187};
        m_firstGames = 6;
        m_pages.clear();
        m_pushed.clear();
        m_failPages = false;
    }

    // The first three columns are input, the rest what is expected. No platforms while the load
    // runs is the one case with the spinner; its later columns are not compared, since the test
    // returns before them. The progress column says whether the load runs: the bar is expected
    // with the column of sections alone, so "running, platforms without games" must show none.
    void theBodyFollowsTheLoadAndTheGames_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("platforms");
        QTest::addColumn<int>("games");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("shows");
        QTest::addColumn<int>("sections");
        QTest::addColumn<bool>("progress");
        const int spinner = int(HomePage::View::spinner);
        const int body = int(HomePage::View::body);
        const int column = int(HomePlatformList::Shows::column);
        const int empty = int(HomePlatformList::Shows::empty);
        QTest::newRow("running, no platforms") << true << 0 << 0 << spinner << column << 0 << true;
        QTest::newRow("ended, no platforms: an empty column") << false << 0 << 0 << body << column << 0 << false;
        QTest::newRow("running, platforms without games") << true << 2 << 0 << body << empty << 0 << true;
        QTest::newRow("ended, platforms without games") << false << 2 << 0 << body << empty << 0 << false;
        QTest::newRow("running, games: under a progress bar") << true << 2 << 6 << body << column << 2 << true;
        QTest::newRow("ended, games") << false << 2 << 6 << body << column << 2 << false;
    }

    void theBodyFollowsTheLoadAndTheGames()
    {
        QFETCH(bool, running);
        QFETCH(int, platforms);
        QFETCH(int, games);
        QFETCH(int, view);
        QFETCH(int, shows);
        QFETCH(int, sections);
        QFETCH(bool, progress);
        m_platforms = QList<int>{4, 187}.mid(0, platforms);
        m_firstGames = games;
        auto gate = std::make_shared<ManualGate>();
        auto timer = std::make_shared<ManualGate>();
        HomePageParts parts;
        parts.loadSessionData = [gate](SessionLoadHooks) { return loadAfterGate(gate); };
        parts.playerGames = std::make_shared<PlayerGamesBloc>(std::make_shared<MatchService>(m_storage));
        // This gate is never opened, so a wait that the page starts through sleep does not run out
        // during the test.
        parts.sleep = [timer](std::chrono::milliseconds) { return shellkit::waitAtGate(timer); };
        HomePage page(parts);
        page.resize(1200, 800);
        page.show();
        parts.playerGames->add(LoadPlayerGames{});
        QTRY_COMPARE(parts.playerGames->state().platforms.size(), m_platforms.size());
        // Let the page take in the games before the session load ends.
        QTest::qWait(20);
        if (!running)
            gate->release();
        QTRY_COMPARE(int(page.view()), view);
        if (page.view() != HomePage::View::body)
            return;
        HomePlatformList *body = page.body();
        QCOMPARE(int(body->shows()), shows);
        int visible = 0;
        // isVisible() is true when the section and its parents are shown, so this counts sections
        // on show, not sections made.
        for (PlatformGamesSection *section : body->sections())
            visible += section->isVisible() ? 1 : 0;
        QCOMPARE(visible, sections);
        QCOMPARE(body->showsProgress(), progress && shows == int(HomePlatformList::Shows::column));
        QCOMPARE(body->emptyState()->isVisible(), shows == int(HomePlatformList::Shows::empty));
        if (shows == int(HomePlatformList::Shows::empty)) {
            // The button of the empty state starts a new match.
            QCOMPARE(body->emptyState()->button()->text(), QStringLiteral("Create Match!"));
        }
    }

    void theMatchCountLabel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << 0 << "There is no match created yet";
        QTest::newRow("one") << 1 << "1 Created match";
        QTest::newRow("many") << 12 << "12 Created matches";
    }

    void theMatchCountLabel()
    {
        QFETCH(int, count);
        QFETCH(QString, label);
        QCOMPARE(matchCountLabel(count), label);
    }

    // In these rows a card is a third of the width: 500, 300 and 200. The height does not follow
    // in proportion: 460, 420 and 280.
    void cardsAndRowFromTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("row");
        QTest::newRow("1,500 px: capped") << 1500 << 500 << 460;
        QTest::newRow("900 px") << 900 << 300 << 420;
        QTest::newRow("600 px: at least 280") << 600 << 200 << 280;
    }

    void cardsAndRowFromTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, card);
        QFETCH(int, row);
        QCOMPARE(PlatformGamesCarousel::cardWidth(width), card);
        QCOMPARE(PlatformGamesCarousel::rowHeight(width), row);
        // What a user sees: the carousel that wide lays its cards out so.
        auto carousel = carouselOf(loadedBloc(), width);
        // The carousel was made 100 px high, so reaching this height shows that it sets its own
        // from the width. Below, the second card must start where the first ends, with no gap.
        QTRY_COMPARE(carousel->height(), row);
        KeyedListView *view = carousel->view();
        QTRY_COMPARE(view->visualRect(view->model()->index(0, 0)).size(), QSize(card, row));
        QCOMPARE(view->visualRect(view->model()->index(1, 0)).left(), card);
    }

    // Six cards of 300 in a view of 900 leave 900 to scroll. One click stops at 300, still 600
    // short of the end; two stop at 600, with one card's 300 left, and that asks for the page. Its
    // nine games make 15 cards and a range of 3600, so 600 is far from the end again and no
    // further request follows.
    void theChevronsAndTheEndAskForOnePage()
    {
        m_pages = {browsekit::gamesJson(20, 9)};
        auto bloc = loadedBloc();
        auto carousel = carouselOf(bloc, 900);
        QScrollBar *bar = carousel->view()->horizontalScrollBar();
        QTRY_COMPARE(bar->maximum(), 6 * 300 - 900);
        // Back at the start stays there.
        QTest::mouseClick(carousel->backButton(), Qt::LeftButton);
        // Longer than the scroll's animation: it never moved.
        QTest::qWait(400);
        QCOMPARE(bar->value(), 0);
        // One card forward, over 350 ms: not yet within a card of the end.
        QTest::mouseClick(carousel->forwardButton(), Qt::LeftButton);
        // The bar passes through values in between while it animates, so the position is compared
        // after it has stopped.
        QVERIFY(carousel->isAnimating());
        QTRY_VERIFY(!carousel->isAnimating());
        QCOMPARE(bar->value(), 300);
        QCOMPARE(pageRequests(), 0);
        // The next one ends within a card of the end: one page is asked for.
        QTest::mouseClick(carousel->forwardButton(), Qt::LeftButton);
        QTRY_VERIFY(!carousel->isAnimating());
        QCOMPARE(bar->value(), 600);
        QTRY_COMPARE(pageRequests(), 1);
        // It comes at the end of the row; the row stays where it was.
        QTRY_COMPARE(carousel->model().rowCount(), 15);
        QCOMPARE(bar->value(), 600);
        QTRY_COMPARE(bar->maximum(), 15 * 300 - 900);
        QCOMPARE(pageRequests(), 1);
        QCOMPARE(bloc->state().platform(4)->page, 2);
    }

    // Ten steps from 0 to 900 run with no event loop in between. The four from 600 on lie within a
    // card of the end, yet one request is expected. m_pages is empty, so the answer is a page
    // without games.
    void aScrollThatSettlesAtTheEndAsksOnce()
    {
        auto carousel = carouselOf(loadedBloc(), 900);
        QScrollBar *bar = carousel->view()->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // A wheel or a drag: many steps, then rest.
        for (int value = 0; value <= bar->maximum(); value += 100)
            bar->setValue(value);
        QTRY_COMPARE(pageRequests(), 1);
        // A while for a second request that should never be sent.
        QTest::qWait(300);
        QCOMPARE(pageRequests(), 1);
    }

    // The page is asked for through the bloc, not by scrolling, and for platform 187 alone, so
    // platform 4 must show no failure. The first load has its own path, which m_failPages does not
    // touch.
    void aFailedPageShowsTheErrorUnderTheHeader()
    {
        auto bloc = loadedBloc();
        HomePlatformList list(bloc, nullptr);
        list.resize(940, 1200);
        list.show();
        m_failPages = true;
        bloc->add(LoadMorePlatformGames{187});
        QTRY_VERIFY(list.section(187)->carousel()->showsFailure());
        QVERIFY(list.section(187)->isVisible());
        QVERIFY(!list.section(4)->carousel()->showsFailure());
    }

    // The click is on the second card, g1; the keys go from the first card two to the right and
    // open g2. Later checks use m_pushed.last(), as earlier entries stay in the list.
    void cardsAndTheButtonLeadOn()
    {
        m_platforms = {7};
        auto gate = std::make_shared<ManualGate>();
        HomePageParts parts;
        parts.loadSessionData = [gate](SessionLoadHooks) { return loadAfterGate(gate); };
        parts.playerGames = loadedBloc();
        parts.push = [this](const QString &location) { m_pushed << location; };
        HomePage page(parts);
        page.resize(1200, 800);
        page.show();
        gate->release();
        QTRY_COMPARE(page.view(), HomePage::View::body);
        PlatformGamesCarousel *carousel = page.body()->section(7)->carousel();
        KeyedListView *view = carousel->view();
        QTRY_VERIFY(view->visualRect(view->model()->index(1, 0)).isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
        QCOMPARE(m_pushed, QStringList{QStringLiteral("/platform/7/g1")});
        // The keyboard: along the row with the arrows, Enter opens.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(m_pushed.last(), QStringLiteral("/platform/7/g2"));
        QCOMPARE(carousel->forwardButton()->accessibleName(), QStringLiteral("Next"));

        // No games at all: the empty state's button opens the wizard.
        m_firstGames = 0;
        // The copy shares the push lambda and the gate, already released, but needs a new bloc,
        // because the one in parts still holds six games. m_firstGames has to be zero before
        // loadedBloc() asks the server. Platform 7 is still listed, which gives the empty state
        // and not an empty column.
        HomePageParts empty = parts;
        empty.playerGames = loadedBloc();
        HomePage emptyPage(empty);
        emptyPage.resize(1200, 800);
        emptyPage.show();
        QTRY_COMPARE(emptyPage.body()->shows(), HomePlatformList::Shows::empty);
        QTest::mouseClick(emptyPage.body()->emptyState()->button(), Qt::LeftButton);
        QCOMPARE(m_pushed.last(), QStringLiteral("/new"));
    }
};

// init() runs before every data row too, so a test's changes to the server's fields do not reach
// the next row.
QTEST_MAIN(TestHomeBody)
#include "test_home_body.moc"
