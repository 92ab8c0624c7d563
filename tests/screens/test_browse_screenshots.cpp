// Renders my matches (each filter, empty, failure), the home page (carousels, the empty
// state, Reload), a game page and the search-game page, in both languages at two window
// widths, and fails when any of them makes Qt warn. scripts/screenshots.sh runs it with
// TERVALIN_SCREENSHOT_DIR set.

#include "blocs/games/matches_by_game_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/matches/matches_bloc.h"
#include "i18n/language_settings.h"
#include "platform/service_locator.h"
#include "screens/browse/matches_filter_bar.h"
#include "screens/browse/matches_list_body.h"
#include "screens/browse/matches_page.h"
#include "screens/browse_kit.h"
#include "screens/games/game_page.h"
#include "screens/games/matches_by_game_list.h"
#include "screens/games/search_game_page.h"
#include "screens/home/home_page.h"
#include "screens/home/home_platform_list.h"
#include "screens/new_match/game_search_step.h"
#include "screens/new_match_kit.h"
#include "screens/page_test_kit.h"
#include "screens/settings_page_kit.h"
#include "services/match_service.h"
#include "services/rawg_service.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// Completes without ever suspending, ignores its hooks and fills in only the id, so the home page
// gets a profile without asking the fake server for one.
QCoro::Task<std::optional<UserProfile>> profileLoad(SessionLoadHooks)
{
    UserProfile profile;
    profile.id = QStringLiteral("me");
    co_return profile;
}

// The co_return after the throw is never reached, but it is what makes this function a coroutine.
// Without it the exception would leave the call itself instead of staying in the task until the
// page awaits it.
QCoro::Task<std::optional<UserProfile>> failedLoad(SessionLoadHooks)
{
    throw std::runtime_error("connection refused");
    co_return std::nullopt;
}

// Takes the id by value, so the coroutine frame owns its copy, and puts it into the game
// unchanged: a page that asks for "g1" gets a game whose id is "g1".
QCoro::Task<GameData> sampleGame(QString id)
{
    GameData game;
    game.id = id;
    game.name = QStringLiteral("Rocket League");
    game.description = QStringLiteral("Soccer meets driving: two teams of rocket-powered cars chase one ball. "
                                      "Short rounds, ranked seasons and cross-play on every platform.");
    co_return game;
}

// Builds the state that matchesPage() applies by hand. It holds the list of one filter only, so
// filterType has to name that same type.
MatchesState listState(MatchesFilterType type, BlocStatus status, int rows, bool reachedMax)
{
    MatchesFilterState list{type, reachedMax, status, {}};
    const MatchStatus statuses[]
        = {MatchStatus::waiting, MatchStatus::running, MatchStatus::finished, MatchStatus::cancelled};
    const PlatformId platforms[]
        = {PlatformId::pc, PlatformId::playstation5, PlatformId::switch1, PlatformId::xboxSeries, PlatformId::xboxOld};
    // With 4 statuses and 5 platforms the pairs shift against each other and repeat only after 20
    // rows: row 4 is waiting on xboxOld, row 5 running on pc. With rows at 0 the list stays empty.
    for (int i = 0; i < rows; ++i)
        list.matches << browsekit::matchRow(i, statuses[i % 4], platforms[i % 5]);
    MatchesState state;
    state.filters = {list};
    state.filterType = type;
    return state;
}

} // namespace

// Each test hands render() a function that builds the page and, where the page needs it, a step
// that fills it or waits until it has loaded. The tests share one server, one storage and
// m_noGames, all set up in initTestCase(). Warnings are judged once, in cleanupTestCase(), so a
// warning fails the run there and not in the test that caused it.
class TestBrowseScreenshots : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    QDir m_out;
    std::shared_ptr<kit::MemorySecureStore> m_storage = std::make_shared<kit::MemorySecureStore>();
    newmatchkit::ManualTimers m_timers;
    // The server's router reads this when a request arrives, not when a page is built, so it must
    // keep its value until render() has returned.
    bool m_noGames = false;

    // Calls build afresh for each of two languages and two sizes, so one name gives four pictures
    // and no widget is reused. prepare gets the outer widget, which is why callers look their page
    // up with findChild. A check that fails inside prepare leaves only that lambda; the picture is
    // still taken.
    void render(const QString &name, const std::function<QWidget *()> &build,
                const std::function<void(QWidget *)> &prepare = {})
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                std::unique_ptr<QWidget> page(new QWidget);
                page->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(page.get());
                // The page area of the main layout: past the side bar, under the top bar, 16 px in.
                layout->setContentsMargins(16, 16, 16, 16);
                // Adding the built page to the layout makes it a child of the outer widget, which
                // deletes it at the end of the round; build therefore returns a plain pointer.
                layout->addWidget(build());
                // Has to be set before show(): the widget then gets its layout and show events and
                // can be grabbed without a window appearing.
                page->setAttribute(Qt::WA_DontShowOnScreen);
                // The sizes are those of the whole window. 1280x800 leaves a 1200x730 widget here,
                // and 1168x698 for the page inside the margins, while the file name keeps
                // 1280x800.
                page->resize(size - QSize(80, 70));
                page->show();
                if (prepare)
                    prepare(page.get());
                // Handling one event can post others, such as a new layout request, so a single
                // pass might leave some of them waiting.
                for (int pass = 0; pass < 5; ++pass)
                    QCoreApplication::processEvents();
                // The page's animations settle before the picture.
                QTest::qWait(200);
                const QString file = m_out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                        .arg(name, languageCode(language))
                                                        .arg(size.width())
                                                        .arg(size.height()));
                // A picture that cannot be saved returns from render() at once and skips the
                // remaining sizes and languages of this name.
                QVERIFY2(page->grab().save(file), qPrintable(file));
                settingskit::closeOverlays(page.get());
            }
        }
    }

    // Makes a new service and new blocs on each call, so no loaded list passes from one page to
    // the next. The two blocs of one context share their service, and each service gets the same
    // m_storage.
    BrowseContext browse()
    {
        BrowseContext context;
        auto service = std::make_shared<MatchService>(m_storage);
        context.playerGames = std::make_shared<PlayerGamesBloc>(service);
        context.matchesByGame = std::make_shared<MatchesByGameBloc>(service);
        context.game = &sampleGame;
        return context;
    }

private slots:
    void initTestCase()
    {
        pagekit::setUpApplication(m_server);
        AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), m_server.url()},
                              {QString::fromLatin1(configkeys::rawgApiKey), QStringLiteral("key")}});
        m_storage->values = {{QStringLiteral("token"), kit::storedToken}};
        serviceLocator().registerSingleton<SecureStorage>(m_storage);
        // Answers by path and reads m_noGames through this at the time of the request. Paths it
        // does not know give nullopt.
        m_server.setRouter([this](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path == QStringLiteral("/match/player-games-platforms")) {
                QJsonArray platforms;
                // The three platforms are sent in either case; with m_noGames set each one comes
                // with an empty list of games, which is what home-empty draws.
                for (int platform : {4, 187, 7})
                    platforms << QJsonObject{{"platform", platform},
                                             {"games", m_noGames ? QJsonArray() : browsekit::gamesJson(platform, 6)}};
                return ScriptedReply::json(platforms);
            }
            if (request.path.startsWith(QStringLiteral("/match/by-platform-and-game/"))) {
                // Dates are counted from now so the pictures show the same situations on any day:
                // one match in two days, one in five days without a note, one that began ten
                // minutes ago.
                const QDateTime now = QDateTime::currentDateTime();
                QJsonArray matches;
                matches << browsekit::matchJson(0, now.addDays(2), QStringLiteral("Ranked, mics on, EU servers"));
                matches << browsekit::matchJson(1, now.addDays(5));
                matches << browsekit::matchJson(2, now.addSecs(-600), QStringLiteral("Started already"));
                return ScriptedReply::json(matches);
            }
            if (request.path.startsWith(QStringLiteral("/match/latest-games/"))) {
                QJsonArray games;
                // Reads gameNames at 0 to 5, so that list needs at least six entries.
                for (int i = 0; i < 6; ++i)
                    games << QJsonObject{{"_id", QString::number(i)},
                                         {"name", browsekit::gameNames.at(i)},
                                         {"background", QJsonValue()},
                                         {"slug", "s"},
                                         {"gameId", 1000 + i}};
                return ScriptedReply::json(games);
            }
            return std::nullopt;
        });
        m_out = screenshotkit::outputDir();
        // The path "." makes the output folder itself, with any parents it lacks.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        screenshotkit::recordWarnings();
    }

    void cleanupTestCase()
    {
        const QStringList warnings = screenshotkit::finishRun();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // The enums travel as int columns and are cast back in matchesPage(). Failure appears twice,
    // with no rows and with 4 rows, because the page has to show an error both in place of a list
    // and together with one.
    void matchesPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("reachedMax");
        QTest::newRow("all") << "matches-all" << int(MatchesFilterType::all) << int(BlocStatus::success) << 14 << false;
        QTest::newRow("created") << "matches-created" << int(MatchesFilterType::created) << int(BlocStatus::success)
                                 << 5 << true;
        QTest::newRow("joined") << "matches-joined" << int(MatchesFilterType::joined) << int(BlocStatus::success) << 3
                                << true;
        QTest::newRow("empty") << "matches-empty" << int(MatchesFilterType::all) << int(BlocStatus::success) << 0
                               << true;
        QTest::newRow("failure") << "matches-failure" << int(MatchesFilterType::all) << int(BlocStatus::failure) << 0
                                 << false;
        QTest::newRow("failure with rows")
            << "matches-failure-rows" << int(MatchesFilterType::all) << int(BlocStatus::failure) << 4 << false;
        QTest::newRow("loading") << "matches-loading" << int(MatchesFilterType::all) << int(BlocStatus::initial) << 0
                                 << false;
    }

    void matchesPage()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, status);
        QFETCH(int, rows);
        QFETCH(bool, reachedMax);
        const MatchesState state = listState(MatchesFilterType(type), BlocStatus(status), rows, reachedMax);
        // The context is empty, so nothing is loaded: the filter bar and the body are each given
        // their part of the state directly, and both calls are needed for them to agree.
        render(
            name, [] { return new MatchesPage(BrowseContext{}); },
            [state](QWidget *root) {
                auto *page = root->findChild<MatchesPage *>();
                page->filterBar()->setType(state.filterType);
                page->body()->apply(state);
            });
    }

    void homePage()
    {
        m_noGames = false;
        const auto home = [this](auto load) {
            return [this, load] {
                HomePageParts parts;
                parts.loadSessionData = load;
                // The context from browse() is a temporary; the shared pointer copied out of it
                // keeps the bloc alive.
                parts.playerGames = browse().playerGames;
                parts.playerGames->add(LoadPlayerGames{});
                parts.showNetworkError = [](QWidget *) {};
                return new HomePage(std::move(parts));
            };
        };
        const auto settled = [](QWidget *root) {
            auto *page = root->findChild<HomePage *>();
            // The first wait ends when the page leaves its spinner, the second when there are
            // sections to draw. The reload view has no sections to wait for, so it passes too.
            QTRY_VERIFY(page->view() != HomePage::View::spinner);
            QTRY_VERIFY(!page->body()->sections().empty() || page->view() == HomePage::View::reload);
        };
        render(QStringLiteral("home-carousels"), home(&profileLoad), settled);
        // Takes no prepare step: failedLoad throws without waiting for anything, so the event
        // passes and the pause in render() are what bring the page to its reload view.
        render(QStringLiteral("home-reload"), [] {
            HomePageParts parts;
            parts.loadSessionData = &failedLoad;
            parts.playerGames = std::make_shared<PlayerGamesBloc>();
            parts.showNetworkError = [](QWidget *) {};
            return new HomePage(std::move(parts));
        });
        m_noGames = true;
        render(QStringLiteral("home-empty"), home(&profileLoad), [](QWidget *root) {
            auto *page = root->findChild<HomePage *>();
            // Waits for the empty state by name, since a wait for sections suits only a home page
            // that has games.
            QTRY_COMPARE(page->body()->shows(), HomePlatformList::Shows::empty);
        });
        m_noGames = false;
    }

    void gamePage()
    {
        render(
            QStringLiteral("game-page"),
            [this] { return new GamePage(PlatformId::pc, QStringLiteral("g1"), browse()); },
            [](QWidget *root) {
                auto *page = root->findChild<GamePage *>();
                // The game comes from sampleGame and the matches from the server, so they are
                // waited for one after the other.
                QTRY_VERIFY(page->showsGame());
                QTRY_COMPARE(page->matchesList()->shows(), MatchesByGameList::Shows::tiles);
            });
    }

    void searchGamePage()
    {
        render(
            QStringLiteral("search-game"),
            [this] {
                NewMatchContext context;
                context.matchService = std::make_shared<MatchService>(m_storage);
                // Both addresses given to the service are the fake server's, so a search from this
                // page stays on this machine.
                context.rawg = std::make_shared<RawgService>(m_server.url(), m_server.url());
                context.users = std::make_shared<UserService>(m_storage);
                context.delayed = m_timers.call();
                return new SearchGamePage(context, 4);
            },
            [](QWidget *root) {
                QTRY_COMPARE(root->findChild<GameSearchStep *>()->shows(), GameSearchStep::Shows::latest);
            });
    }
};

QTEST_MAIN(TestBrowseScreenshots)
#include "test_browse_screenshots.moc"
