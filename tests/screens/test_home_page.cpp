/*
 * Drives a HomePage through its loads with the outside world replaced by a Fixture. Building the
 * page starts a load and the time limit at once, and both wait on a ManualGate, so a test picks
 * which ends first by calling release(). The page's callbacks write back into the Fixture, where
 * the tests read the counts. The view is compared straight after a release, so the tests rely on
 * the waiting coroutines resuming inside release().
 */
#include "shell_kit.h"

#include "blocs/games/player_games_bloc.h"
#include "components/buttons/link_button.h"
#include "screens/home/home_page.h"
#include "support/await_task.h"

#include <QTest>

#include <stdexcept>

using namespace shellkit;

namespace {

// What a load does once the test opens its gate.
enum class Outcome { profile, none, signedOut, networkError };

// The gate and the hooks are taken by value because the coroutine outlives the call that started
// it; references to the caller's variables could dangle once it is suspended. The outcome is
// likewise fixed when the load starts.
QCoro::Task<std::optional<UserProfile>> loadAfterGate(std::shared_ptr<ManualGate> gate, SessionLoadHooks hooks,
                                                      Outcome outcome)
{
    co_await waitAtGate(std::move(gate));
    switch (outcome) {
    case Outcome::profile: co_return UserProfile::fromJson(profileJson());
    case Outcome::none: co_return std::nullopt;
    // The hook runs before the throw, so the login count is already 1 when the page sees the load
    // fail.
    case Outcome::signedOut: hooks.goToLogin(); throw std::runtime_error("401");
    case Outcome::networkError: hooks.showNetworkError(); throw std::runtime_error("connection refused");
    }
    co_return std::nullopt;
}

// The callbacks from parts() hold this object's address, so it has to stay in place and outlive
// the page.
struct Fixture {
    std::vector<std::shared_ptr<ManualGate>> loads;
    std::shared_ptr<ManualGate> timer = std::make_shared<ManualGate>();
    std::chrono::milliseconds asked{0};
    Outcome outcome = Outcome::profile;
    int logins = 0;
    int networkErrors = 0;
    std::shared_ptr<PlayerGamesBloc> games = std::make_shared<PlayerGamesBloc>();

    HomePageParts parts()
    {
        HomePageParts parts;
        parts.loadSessionData = [this](SessionLoadHooks hooks) {
            // The new gate is appended before the load starts, so loads[0] belongs to the load
            // begun by the page's constructor and loads[1] to the first reload.
            loads.push_back(std::make_shared<ManualGate>());
            return loadAfterGate(loads.back(), std::move(hooks), outcome);
        };
        parts.playerGames = games;
        parts.sleep = [this](std::chrono::milliseconds duration) {
            asked = duration;
            return waitAtGate(timer);
        };
        parts.goToLogin = [this] { ++logins; };
        parts.showNetworkError = [this](QWidget *) { ++networkErrors; };
        return parts;
    }

    // Must come before the click or key that reloads: sleep waits on whichever gate is in place
    // when it is called, and the old one may already be open.
    void newTimer() { timer = std::make_shared<ManualGate>(); }
};

} // namespace

class TestHomePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void spinnerThenTheBody()
    {
        Fixture fixture;
        HomePage page(fixture.parts());
        QCOMPARE(fixture.loads.size(), size_t(1));
        QCOMPARE(fixture.asked, std::chrono::milliseconds(15000));
        QCOMPARE(page.view(), HomePage::View::spinner);
        fixture.loads[0]->release();
        QCOMPARE(page.load()->status(), HomeLoad::Status::loaded);
        QCOMPARE(page.view(), HomePage::View::body);
        // The limit running out after the load has ended changes nothing.
        fixture.timer->release();
        QCOMPARE(page.view(), HomePage::View::body);
    }

    void failuresOfferReload_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("logins");
        QTest::addColumn<int>("networkErrors");
        QTest::newRow("signed out by a 401 or 403") << int(Outcome::signedOut) << 1 << 0;
        QTest::newRow("another failure") << int(Outcome::networkError) << 0 << 1;
        // No hook fires for this row and both counters stay 0, yet the page must still end at
        // Reload.
        QTest::newRow("no profile (signed out meanwhile)") << int(Outcome::none) << 0 << 0;
    }

    void failuresOfferReload()
    {
        QFETCH(int, outcome);
        QFETCH(int, logins);
        QFETCH(int, networkErrors);
        Fixture fixture;
        // Set before the page is built, because its constructor starts the load that copies the
        // value.
        fixture.outcome = Outcome(outcome);
        HomePage page(fixture.parts());
        fixture.loads[0]->release();
        QCOMPARE(page.view(), HomePage::View::reload);
        QCOMPARE(fixture.logins, logins);
        QCOMPARE(fixture.networkErrors, networkErrors);
        QCOMPARE(page.reloadButton()->text(), QStringLiteral("Reload"));
    }

    void timeOutThenReload()
    {
        Fixture fixture;
        HomePage page(fixture.parts());
        // 15 s pass without an answer: Reload, while the first load goes on.
        fixture.timer->release();
        QVERIFY(page.load()->timedOut());
        QCOMPARE(page.view(), HomePage::View::reload);

        fixture.newTimer();
        QTest::mouseClick(page.reloadButton(), Qt::LeftButton);
        QCOMPARE(fixture.loads.size(), size_t(2));
        QCOMPARE(page.view(), HomePage::View::spinner);
        // The first load answering late changes nothing.
        fixture.outcome = Outcome::networkError;
        fixture.loads[0]->release();
        QCOMPARE(page.view(), HomePage::View::spinner);
        fixture.outcome = Outcome::profile;
        fixture.loads[1]->release();
        QCOMPARE(page.view(), HomePage::View::body);
    }

    void refreshKeyLoadsAgain()
    {
        Fixture fixture;
        auto page = std::make_unique<HomePage>(fixture.parts());
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        fixture.loads[0]->release();
        QCOMPARE(page->view(), HomePage::View::body);
        fixture.newTimer();
        QTest::keyClick(page.get(), Qt::Key_F5);
        QCOMPARE(fixture.loads.size(), size_t(2));
        QCOMPARE(page->view(), HomePage::View::spinner);
        fixture.loads[1]->release();
        QCOMPARE(page->view(), HomePage::View::body);
    }

    void aLoadEndingAfterThePageWentChangesNothing()
    {
        Fixture fixture;
        fixture.outcome = Outcome::networkError;
        auto page = std::make_unique<HomePage>(fixture.parts());
        // The page goes while its load and its time limit are both still waiting. The gates live
        // on in the Fixture and can be released afterwards; a count of 0 shows that the late
        // failure no longer reaches showNetworkError.
        page.reset();
        fixture.loads[0]->release();
        fixture.timer->release();
        QCOMPARE(fixture.networkErrors, 0);
    }
};

QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
