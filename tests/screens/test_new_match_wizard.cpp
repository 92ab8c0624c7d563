/*
 * Drives the three-step match wizard, its game search and the invitation search with keys, clicks
 * and signals, and checks what they show and what they asked the server. One in-process server
 * plays both the backend and the game database. Search delays run on timers that move only when a
 * test advances them, while replies arrive through the real event loop, so tests advance first and
 * then wait. The server's records, routes and holders are renewed before each test, and the page
 * is destroyed while its holders still exist. Several tests build a single step instead of the
 * whole wizard.
 */
#include "components/forms/search_form.h"
#include "components/lists/keyed_list_view.h"
#include "components/media/game_results_grid.h"
#include "components/platforms/match_platform_picker.h"
#include "components/platforms/match_platforms.h"
#include "components/platforms/platform_pick_chip.h"
#include "models/user_profile.h"
#include "screens/new_match/game_search_step.h"
#include "screens/new_match/invite_results_list.h"
#include "screens/new_match/invite_search.h"
#include "screens/new_match/invitee_chips.h"
#include "screens/new_match/new_match_form.h"
#include "screens/new_match/new_match_page.h"
#include "screens/new_match/wizard_step_header.h"
#include "router/new_match_route_extra.h"
#include "screens/new_match_kit.h"
#include "screens/page_test_kit.h"
#include "platform/service_locator.h"
#include "services/match_service.h"
#include "services/rawg_service.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

// The backend's shape of a game. It carries two ids, the backend's own text and the numeric
// gameId, with values that differ, so a test can tell which of them was passed on.
QJsonObject latestGame(const QString &id, int gameId, const QString &name)
{
    return {{"_id", id}, {"name", name}, {"background", QJsonValue()}, {"slug", name.toLower()}, {"gameId", gameId}};
}

// The game database's shape: one numeric id, and a different key for the picture than the backend
// uses.
QJsonObject rawgGame(int id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"background_image", QJsonValue()}};
}

} // namespace

// The wizard and the invitations driven as a user would, against the in-process fake backend
// (REST and the public game database), with timers the test moves.
class TestNewMatchWizard : public QObject
{
    Q_OBJECT

private:
    FakeRestServer server;
    std::shared_ptr<kit::MemorySecureStore> storage = std::make_shared<kit::MemorySecureStore>();
    // Stands in for the search delays only. Network replies and qWait still take real time, so
    // advancing these timers never brings a reply by itself.
    newmatchkit::ManualTimers timers;
    // Replaced before each test, so profiles and invitees do not carry over.
    std::unique_ptr<newmatchkit::Holders> holdersPtr;
    newmatchkit::Holders &holders() { return *holdersPtr; }
    // Set by openPage() and released in cleanup(). Tests that build a step of their own leave it
    // null.
    std::unique_ptr<NewMatchWizard> page;

    NewMatchContext context()
    {
        NewMatchContext c;
        holders().into(c);
        c.matchService = std::make_shared<MatchService>(storage);
        c.rawg = std::make_shared<RawgService>(server.url(), server.url());
        c.users = std::make_shared<UserService>(storage);
        c.delayed = timers.call();
        // Does nothing, but gives the wizard a callable target if it navigates by name.
        c.goNamed = [](const QString &) {};
        return c;
    }
    // Can be called again while a widget is alive: the new list takes effect within the call,
    // without a turn of the event loop, as the picker test relies on.
    void withPlatforms(const QList<int> &platforms)
    {
        UserProfile profile;
        profile.id = QStringLiteral("me");
        profile.platforms = platforms;
        holders().profile->add(UserProfileSetEvent{profile});
    }
    // Shows the wizard as a real window and waits for it to become active, because keyboard focus,
    // which the Tab and Space steps need, exists only in an active window.
    NewMatchWizard *openPage()
    {
        page = std::make_unique<NewMatchWizard>(context());
        page->resize(1200, 900);
        page->show();
        page->activateWindow();
        // QVERIFY contains a bare return, which does not compile in a function returning a
        // pointer, so it sits in a lambda. If the wait fails the test is marked failed, but
        // openPage() still returns the page.
        [&] { QVERIFY(QTest::qWaitForWindowActive(page.get())); }();
        return page.get();
    }
    // Counts requests whose path matches exactly; the query string is kept apart and plays no
    // part. The count starts from the last server.clear(), which init() calls.
    int asked(const QString &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }
    // Each matching request overwrites the value, so the newest one wins. The result is empty if
    // the path was never asked or its newest request lacks the key.
    QString lastQuery(const QString &path, const char *key) const
    {
        QString value;
        for (const RecordedRequest &request : server.requests())
            if (request.path == path)
                value = QUrlQuery(request.query).queryItemValue(QLatin1String(key));
        return value;
    }
    // Gives both servers' default replies. The latest list has two games with ids 501 and 502. A
    // search beginning with "zz" finds nothing, and any other finds one game, id 900, named after
    // the query: "halo" gives "Halo halo".
    void routeGames()
    {
        server.setRouter([](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path.startsWith(QStringLiteral("/match/latest-games/")))
                return ScriptedReply::json(
                    QJsonArray{latestGame("b1", 501, "Rocket League"), latestGame("b2", 502, "Fall Guys")});
            if (request.path == QStringLiteral("/api/games")) {
                const QString search = QUrlQuery(request.query).queryItemValue(QStringLiteral("search"));
                if (search.startsWith(QStringLiteral("zz")))
                    return ScriptedReply::json(QJsonObject{{"results", QJsonArray{}}});
                return ScriptedReply::json(QJsonObject{{"results", QJsonArray{rawgGame(900, "Halo " + search)}}});
            }
            return std::nullopt;
        });
    }
    // Clicks the cell of a game grid, as a mouse would.
    void clickCell(GameResultsGrid *grid, int row)
    {
        KeyedListView *view = grid->view();
        // Waits for the row to exist, since the list fills only when the reply arrives. Row 1
        // needs at least two rows; a missing row would have an empty rectangle and nothing to
        // click.
        QTRY_VERIFY(view->model()->rowCount() > row);
        // visualRect() is in viewport coordinates, which is why the click goes to the viewport and
        // not to the view.
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Types with 100 ms of timer time after each character, the last included. After "zelda", 500
    // ms have passed since the first key and 100 ms since the last.
    void type(QLineEdit *edit, const QString &text)
    {
        for (const QChar c : text) {
            QTest::keyClicks(edit, QString(c));
            timers.advance(100ms);
        }
    }

private slots:
    void initTestCase()
    {
        pagekit::setUpApplication(server);
        AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), server.url()},
                              {QString::fromLatin1(configkeys::rawgApiKey), QStringLiteral("key")}});
        storage->values = {{QStringLiteral("token"), kit::storedToken}};
        serviceLocator().registerSingleton<SecureStorage>(storage);
    }
    void init()
    {
        server.clear();
        // Set again for each test because some tests install a router of their own.
        routeGames();
        holdersPtr = std::make_unique<newmatchkit::Holders>();
    }
    // Runs before init() replaces the holders, so the page never outlives the ones it was given.
    void cleanup() { page.reset(); }

    void thePickerOffersOnlyTheUsersPlatformsInCatalogueOrder()
    {
        withPlatforms({4, 187, 7, 80});
        MatchPlatformPicker picker(holders().profile);
        // The profile lists 4 before 187 and 7, yet 4 comes out last, so the order is the
        // catalogue's. 80 is dropped although it has a tint below.
        QCOMPARE(picker.offered(), (QList<int>{187, 7, 4}));
        withPlatforms({});
        QVERIFY(picker.offered().isEmpty());
        QCOMPARE(platformCatalogue().size(), 16);
        QCOMPARE(platformCatalogue().at(14).svgAsset, QStringLiteral("assets/platforms/pc_2.svg"));
        // The top byte is the alpha, so both tints are fully opaque.
        QCOMPARE(platformTint(80), QRgb(0xFFFFFFFF));
        QCOMPARE(platformTint(186), QRgb(0xFF30FF83));
    }

    // With no chip to pick, nothing can move the wizard on. Steps count from 0 in the code and
    // from 1 in the caption; the current step's bar is full and the next one's empty.
    void aUserWithoutPlatformsStaysOnTheFirstStep()
    {
        withPlatforms({});
        openPage();
        QCOMPARE(page->step(), 0);
        QVERIFY(page->picker()->chips().isEmpty());
        QCOMPARE(page->header()->caption(), QStringLiteral("STEP 1 OF 3: SELECT PLATFORM"));
        QCOMPARE(page->header()->barLevel(0), 1.0);
        QCOMPARE(page->header()->barLevel(1), 0.0);
    }

    // Walks the wizard forward by keyboard and mouse, back by the button, forward again through a
    // search, and back by Escape.
    void platformGameFormBackAnotherGame()
    {
        withPlatforms({4, 187});
        openPage();
        // Keyboard: the first chip (PS5, in catalogue order) has the focus; Tab to PC and Space.
        QTRY_VERIFY(page->picker()->chips().constFirst()->hasFocus());
        QTest::keyClick(page->picker()->chips().constFirst(), Qt::Key_Tab);
        // Space goes to whatever holds the focus now, so the platform check below also proves that
        // Tab moved: had it stayed on the first chip, the platform would be 187 and not 4.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(page->step(), 1);
        QCOMPARE(page->platform(), 4);
        QCOMPARE(page->header()->caption(), QStringLiteral("STEP 2 OF 3: SELECT GAME"));
        QTRY_COMPARE(page->search()->shows(), GameSearchStep::Shows::latest);
        // The path ends with the picked platform, and opening the step asks for its list a single
        // time.
        QCOMPARE(asked(QStringLiteral("/match/latest-games/4")), 1);
        // Mouse: the second latest game; its RAWG id, not its backend id, reaches the form.
        clickCell(page->search()->latestGrid(), 1);
        QCOMPARE(page->step(), 2);
        QCOMPARE(page->game()->id, 502);
        QCOMPARE(page->game()->name, QStringLiteral("Fall Guys"));
        QVERIFY(page->form());
        auto *back = page->findChild<QAbstractButton *>(QStringLiteral("new_match_back"));
        QVERIFY(back);
        back->click();
        QCOMPARE(page->step(), 1);
        // Going back gives an empty field and the latest games again, not the state the step was
        // left in.
        QVERIFY(page->search()->field()->text().isEmpty());
        QTRY_COMPARE(page->search()->shows(), GameSearchStep::Shows::latest);
        // Another game, found by searching.
        type(page->search()->field()->input()->lineEdit(), QStringLiteral("halo"));
        // The last key is already 100 ms old, so this goes past the one-second delay and the
        // search is sent.
        timers.advance(1s);
        QTRY_COMPARE(page->search()->shows(), GameSearchStep::Shows::results);
        clickCell(page->search()->resultsGrid(), 0);
        QCOMPARE(page->step(), 2);
        QCOMPARE(page->game()->id, 900);
        QCOMPARE(page->game()->name, QStringLiteral("Halo halo"));
        // Sent to the wizard itself, not to a focused child: Escape goes back one step as the
        // button does.
        QTest::keyClick(page.get(), Qt::Key_Escape);
        QCOMPARE(page->step(), 1);
    }

    // Where the step has no owner to tell (the search-game page), a picked game opens the form
    // for it and the platform; the field's clear button shows but does nothing.
    void withoutAPickActionAGameOpensTheForm()
    {
        routeGames();
        NewMatchContext c = context();
        QList<std::pair<QString, NewMatchRouteExtra>> pushed;
        // Records each navigation with its extra unpacked from the QVariant, so the place and the
        // payload can be checked together.
        c.push = [&pushed](const QString &location, QVariant extra) {
            pushed.append({location, extra.value<NewMatchRouteExtra>()});
        };
        GameSearchStep step(c, 7, nullptr, GameSearchStep::OnPick::openForm);
        // Counts the picked signal, which must stay silent in this mode: the step opens the form
        // itself instead of telling an owner.
        int told = 0;
        connect(&step, &GameSearchStep::picked, this, [&told] { ++told; });
        step.resize(1000, 700);
        step.setVisible(true);
        QTRY_COMPARE(step.shows(), GameSearchStep::Shows::latest);
        clickCell(step.latestGrid(), 1);
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.at(0).first, QStringLiteral("/new/match"));
        QCOMPARE(pushed.at(0).second.game.id, 502); // the RAWG id, not the backend's
        QCOMPARE(pushed.at(0).second.game.name, QStringLiteral("Fall Guys"));
        QCOMPARE(pushed.at(0).second.platformId, 7);
        type(step.field()->input()->lineEdit(), QStringLiteral("halo"));
        QVERIFY(step.field()->showsClearButton());
        // The button is visible because there is text, while the field refuses to be cleared in
        // this mode.
        QVERIFY(!step.field()->clearable());
        timers.advance(1s);
        QTRY_COMPARE(step.shows(), GameSearchStep::Shows::results);
        clickCell(step.resultsGrid(), 0);
        QCOMPARE(pushed.size(), 2);
        QCOMPARE(pushed.at(1).second.game.id, 900);
        QCOMPARE(pushed.at(1).second.platformId, 7);
        QCOMPARE(told, 0);
    }

    void fiveQuickCharactersAskOnceASecondAfterTheLast()
    {
        GameSearchStep step(context(), 7);
        QTRY_COMPARE(step.shows(), GameSearchStep::Shows::latest);
        type(step.field()->input()->lineEdit(), QStringLiteral("zelda"));
        // The latest games disappear as soon as there is text, before any search is sent.
        QCOMPARE(step.shows(), GameSearchStep::Shows::nothing);
        // With the 100 ms from type(), 999 ms have now passed since the last key, one short of the
        // delay.
        timers.advance(899ms); // 1 s after the first, not yet after the last
        QCOMPARE(asked(QStringLiteral("/api/games")), 0);
        QCOMPARE(step.shows(), GameSearchStep::Shows::nothing);
        timers.advance(1ms);
        // Compared without waiting: the timer fires inside advance(), and no reply can be handled
        // before the event loop runs.
        QCOMPARE(step.shows(), GameSearchStep::Shows::searching);
        QTRY_COMPARE(step.shows(), GameSearchStep::Shows::results);
        QCOMPARE(asked(QStringLiteral("/api/games")), 1);
        QCOMPARE(lastQuery(QStringLiteral("/api/games"), "search"), QStringLiteral("zelda"));
        QCOMPARE(lastQuery(QStringLiteral("/api/games"), "platforms"), QStringLiteral("7"));
        // A while for a second search that should never be sent.
        QTest::qWait(50);
        QCOMPARE(asked(QStringLiteral("/api/games")), 1);
        // Emptied: the latest games at once, asked once.
        const int latest = asked(QStringLiteral("/match/latest-games/7"));
        // Select all and delete empties the field in one change, with no shorter queries in
        // between.
        QTest::keyClick(step.field()->input()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(step.field()->input()->lineEdit(), Qt::Key_Backspace);
        // Reached with the timers standing still, so an emptied field does not wait for the search
        // delay.
        QTRY_COMPARE(step.shows(), GameSearchStep::Shows::latest);
        // Runs past any delay still pending, to show that it does not ask for the list a second
        // time.
        timers.advance(2s);
        QCOMPARE(asked(QStringLiteral("/match/latest-games/7")), latest + 1);
    }

    // The message changes between three and four characters. The queries all start with "zz",
    // which the default routes answer with no games.
    void anEmptyAnswerShowsTheHintOrTheEmptyText_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::newRow("two characters") << "zz"
                                        << "Type a bit more of the title to find your game";
        QTest::newRow("three characters") << "zzz"
                                          << "Type a bit more of the title to find your game";
        QTest::newRow("four characters") << "zzzz"
                                         << "No founded games, please try another name";
    }
    void anEmptyAnswerShowsTheHintOrTheEmptyText()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        GameSearchStep step(context(), 4);
        type(step.field()->input()->lineEdit(), query);
        timers.advance(1s);
        QTRY_COMPARE(step.shows(), GameSearchStep::Shows::noResults);
        QCOMPARE(step.message(), text);
    }

    void aFailedSearchSaysSoAndAFailedLatestListKeepsLoading()
    {
        server.setRouter([](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            // The search gets an error status while the other requests lose their connection, so
            // the two failures can be told apart in one step.
            if (request.path == QStringLiteral("/api/games"))
                return ScriptedReply::json(QJsonObject{{"detail", "x"}}, 500);
            return ScriptedReply::dropped();
        });
        GameSearchStep step(context(), 4);
        // A dropped connection may be tried again by the HTTP client.
        QTRY_VERIFY(asked(QStringLiteral("/match/latest-games/4")) >= 1);
        // A while: the step still shows the latest games loading.
        QTest::qWait(100);
        QCOMPARE(step.shows(), GameSearchStep::Shows::loadingLatest);
        type(step.field()->input()->lineEdit(), QStringLiteral("halo"));
        timers.advance(1s);
        // A failed search replaces the loading state with a message, which the failed latest list
        // did not do.
        QTRY_COMPARE(step.shows(), GameSearchStep::Shows::searchFailed);
        QCOMPARE(step.message(), QStringLiteral("Error searching games, please try again"));
    }

    void inviteSearchAsksOnceAndKeepsTheNewestAnswer()
    {
        int searches = 0;
        server.setRouter([&searches](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (!request.path.startsWith(QStringLiteral("/user/search-to-invite/")))
                return std::nullopt;
            ++searches;
            // The query is the last part of the path: "/user/search-to-invite/ab" gives "ab", and
            // the user found for it gets the id "u-ab".
            const QString q = request.path.section(u'/', -1);
            const QJsonArray users{QJsonObject{{"_id", "u-" + q}, {"name", q}, {"thumb", ""}, {"username", q}}};
            // The older query's answer comes late.
            return ScriptedReply::json(users).after(q == QStringLiteral("ab") ? 300ms : 0ms);
        });
        InviteSearch search(context());
        QLineEdit *edit = search.field()->input()->lineEdit();
        // Two keystrokes within 500 ms ask once, for the text as it is then.
        QTest::keyClicks(edit, QStringLiteral("a"));
        // "b" comes 200 ms after "a" and restarts the delay, so "a" is never asked for alone.
        timers.advance(200ms);
        QTest::keyClicks(edit, QStringLiteral("b"));
        timers.advance(500ms);
        QTRY_COMPARE(searches, 1);
        // A third key before "ab" is answered: its answer stands, the late one is dropped.
        QTest::keyClicks(edit, QStringLiteral("c"));
        // This sends "abc" while the reply for "ab" is still held back for 300 ms of real time.
        timers.advance(500ms);
        QTRY_COMPARE(searches, 2);
        QTRY_COMPARE(search.resultsList()->results().size(), 1);
        // A while for the stale answer, which must not replace the new one.
        QTest::qWait(400);
        // The 400 ms wait outlasts the 300 ms delay, so the older reply has had time to arrive,
        // and the result must still be the newer one.
        QCOMPARE(search.resultsList()->results().constFirst().id, QStringLiteral("u-abc"));
        QVERIFY(search.resultsList()->isVisibleTo(&search));
        // Picked twice: one chip; the query empties and the chips show instead of the results.
        const ChatUser found = search.resultsList()->results().constFirst();
        // Emitted by hand, as a click on the result would do. found is a copy, so it stays valid
        // when picking empties the list.
        emit search.resultsList()->picked(found);
        QVERIFY(edit->text().isEmpty());
        QTest::keyClicks(edit, QStringLiteral("abc"));
        timers.advance(500ms);
        QTRY_COMPARE(search.resultsList()->results().size(), 1);
        emit search.resultsList()->picked(found);
        // The user was picked twice, but invitees are kept unique by id, so the second pick adds
        // nothing.
        QCOMPARE(holders().invitees->userIds(), QStringList{QStringLiteral("u-abc")});
        QCOMPARE(search.chips()->chipCount(), 1);
        QVERIFY(search.chips()->isVisibleTo(&search));
        QVERIFY(!search.resultsList()->isVisibleTo(&search));
    }

    void leavingTheFormClearsTheInvitees()
    {
        // Added before the search exists, so the chip must come from the holder's state at
        // construction, not from a later change.
        holders().invitees->add(ChatUser{"u1", "Ada", "", "ada"});
        {
            // The inner block ends this object's life, and its destruction is what clears the
            // invitees. The holder outlives it and is checked afterwards.
            InviteSearch search(context());
            QCOMPARE(search.chips()->chipCount(), 1);
        }
        QVERIFY(holders().invitees->state().users.isEmpty());
    }
};

QTEST_MAIN(TestNewMatchWizard)
#include "test_new_match_wizard.moc"
