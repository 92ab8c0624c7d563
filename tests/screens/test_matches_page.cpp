// My matches against the local backend and the real store: the spinner, then the first page as
// cards; the filters; one more page per arrival at the end; a cancel pushed by the server
// changing a card in place; failures; and the list body's states as one table.

#include "components/animation/spinner.h"
#include "components/navigation/refresh_trigger.h"
#include "screens/browse/match_card.h"
#include "screens/browse/match_card_wrap.h"
#include "screens/browse/matches_filter_bar.h"
#include "screens/browse/matches_list_body.h"
#include "screens/browse/matches_page.h"
#include "screens/browse_kit.h"
#include "screens/match_page_kit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScrollBar>

using namespace matchkit;

namespace {

// The tests open a MatchesPage on a MatchesBloc they also hold themselves, act on it through
// clicks, keys, the scroll bar, bloc events or backend calls, and then compare the bloc's state,
// the card model and the number of requests the backend has seen. The matches are made once in
// initTestCase and shared, while init gives each test an empty store, the owner signed in and a
// working route. The last two tests need neither page nor backend: they apply a hand-made state
// straight to a MatchesListBody.
constexpr int kCreated = 25;
// Together with the 25 created this makes 30 matches, exactly three pages of ten. The third page
// is full, so only a fourth request can show that nothing follows.
constexpr int kJoined = 5;

// The same path serves to count the page requests and to make them fail, so both act on one route.
QString playerMatchesPath()
{
    return QStringLiteral("/match/player-matches");
}

} // namespace

class TestMatchesPage : public QObject
{
    Q_OBJECT

    MatchFixture m_f;
    QStringList m_created; // newest first
    // Ordered like m_created: the first is Joined 4, the latest match of all.
    QStringList m_joined;
    // Locations the page asked to open, in order; init empties it before each test.
    std::vector<QString> m_pushed;

    // The bloc is shared, so the caller can keep a pointer to read its state and add events while
    // the page uses it. The page belongs to the caller and goes when the test ends.
    std::unique_ptr<MatchesPage> openPage(std::shared_ptr<MatchesBloc> bloc)
    {
        BrowseContext context;
        context.matches = std::move(bloc);
        // Navigation is only recorded: no other page opens, and the extra argument is dropped.
        context.push = [this](const QString &location, QVariant) { m_pushed.push_back(location); };
        auto page = std::make_unique<MatchesPage>(std::move(context));
        page->resize(1100, 700);
        page->show();
        return page;
    }

    // Counts the rows in the model, including those scrolled out of view, so it tells how many
    // matches are listed and not how many cards are painted.
    static int shownRows(MatchesPage &page) { return page.body()->cards()->model().rowCount(); }

    // The count runs on across tests, as nothing here resets it. Tests therefore take a reading
    // first and compare the difference.
    int backendPages() { return m_f.backend.requests(playerMatchesPath()).size(); }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        // The owner's matches, a day apart, and the visitor's that the owner joined, later still.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(2);
        // Prepending turns the rising dates into newest first: Created 24, dated 24 days after
        // start, ends up at index 0 and Created 0 at index 24.
        for (int i = 0; i < kCreated; ++i)
            m_created.prepend(m_f.createMatch(
                {{"title", QStringLiteral("Created %1").arg(i)}, {"date", start.addDays(i).toString(Qt::ISODate)}}));
        // These are dated 25 to 29 days after start, later than any created match. The first page
        // of the full list is thus Joined 4 to Joined 0, then Created 24 to Created 20. The owner
        // field names the visitor, so only the joined array links them to the signed-in player.
        for (int i = 0; i < kJoined; ++i) {
            const QJsonObject match
                = m_f.backend.createMatch({{"user", m_f.visitor.user.id},
                                           {"title", QStringLiteral("Joined %1").arg(i)},
                                           {"joined", QJsonArray{m_f.owner.user.id}},
                                           {"date", start.addDays(kCreated + i).toString(Qt::ISODate)}});
            m_joined.prepend(match.value(QLatin1String("_id")).toString());
        }
    }

    // Qt Test runs this before each test function and again before each data row. Setting the
    // route's failure to 0 lifts the 500 that a failed test may have left behind.
    void init()
    {
        m_f.clearStore();
        m_f.signInAs(m_f.owner);
        m_f.backend.failRoute(playerMatchesPath(), 0);
        m_pushed.clear();
    }

    void spinnerThenTheFirstPageAsCards()
    {
        auto bloc = std::make_shared<MatchesBloc>();
        // Read before the page opens, because opening it starts the first request.
        const int before = backendPages();
        auto page = openPage(bloc);
        // Nothing has waited on the event loop since the page opened, so the reply cannot have
        // been handled yet.
        QCOMPARE(page->body()->shows(), MatchesListBody::Shows::spinner);
        const QList<Spinner *> spinners = page->body()->findChildren<Spinner *>();
        // shows() only reports the body's state; this checks that a spinner can really be seen.
        // One is enough, since the body may hold others that are hidden.
        QVERIFY(std::any_of(spinners.begin(), spinners.end(), [](Spinner *s) { return s->isVisible(); }));
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shows(), MatchesListBody::Shows::cards, 10000);
        QCOMPARE(shownRows(*page), 10);
        QCOMPARE(backendPages(), before + 1);
        // Ten of 30 matches are listed, so the end is not reached and the spinner after the cards
        // stays.
        QVERIFY(page->body()->showsTrailingSpinner());
        // Newest first: the visitor's matches the owner joined, then the owner's own.
        QCOMPARE(page->body()->cards()->model().row(0).match.id, m_joined.first());
        // A screen reader reads the cards by their titles and status.
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(page->body()->cards());
        QVERIFY(view && view->childCount() > 0);
        QVERIFY(view->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("Joined 4")));

        // A click on a card, or Enter on the current one, opens its match.
        MatchCardWrap *cards = page->body()->cards();
        // The click needs the card's position, which is valid only once the view has laid out its
        // items.
        QTRY_VERIFY(cards->visualRect(cards->model().index(1, 0)).isValid());
        const QRect first = cards->visualRect(cards->model().index(1, 0));
        // visualRect gives viewport coordinates, so the click is sent to the viewport and not to
        // the view around it.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(m_pushed, std::vector<QString>{QStringLiteral("/match/") + m_joined.at(1)});
        cards->setFocus();
        // The click left row 1 current, so Right moves to row 2 and Return opens m_joined.at(2),
        // which is Joined 2.
        QTest::keyClick(cards, Qt::Key_Right);
        QTest::keyClick(cards, Qt::Key_Return);
        QCOMPARE(m_pushed.size(), size_t(2));
        QCOMPARE(m_pushed.back(), QStringLiteral("/match/") + m_joined.at(2));
    }

    void theFiltersSwitchLists_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("owned");
        // The store's joined list holds every match the player is in, their own included.
        QTest::newRow("created") << "created" << 10 << true << true;
        // The five matches of the visitor plus the owner's own make this list longer than a page
        // too, hence ten rows with more to come.
        QTest::newRow("joined") << "joined" << 10 << true << false;
    }

    void theFiltersSwitchLists()
    {
        QFETCH(QString, segment);
        QFETCH(int, rows);
        QFETCH(bool, more);
        QFETCH(bool, owned);
        auto bloc = std::make_shared<MatchesBloc>();
        auto page = openPage(bloc);
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shows(), MatchesListBody::Shows::cards, 10000);
        // The segment name completes the button's object name, as in matches_filter_created.
        auto *button = page->findChild<QAbstractButton *>(QStringLiteral("matches_filter_") + segment);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(bloc->state().filterType, page->filterBar()->type());
        // The chosen list may be absent from the state at first, so the pointer is tested before
        // its status is read.
        QTRY_VERIFY_WITH_TIMEOUT(bloc->state().filter(page->filterBar()->type())
                                     && bloc->state().filter(page->filterBar()->type())->status == BlocStatus::success,
                                 10000);
        QTRY_COMPARE(shownRows(*page), rows);
        // Created rows must belong to the owner. Joined rows need only have the owner among their
        // players, which fits both the visitor's matches and the owner's own.
        for (const MatchWithGame &row : page->body()->cards()->model().rows()) {
            if (owned)
                QCOMPARE(row.match.user, m_f.owner.user.id);
            else
                QVERIFY(row.match.joined.contains(m_f.owner.user.id));
        }
        if (!owned)
            QCOMPARE(page->body()->cards()->model().row(0).match.id, m_joined.first());
        QCOMPARE(page->body()->showsTrailingSpinner(), more);
        QVERIFY(button->isChecked());
        // Back to all: its list is still there.
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("matches_filter_all")), Qt::LeftButton);
        QTRY_COMPARE(page->body()->cards()->model().row(0).match.id, m_joined.first());
    }

    void aQuickSwitchStillLoadsTheList()
    {
        // Created chosen while the first list's load runs: the holder drops that load, and the
        // list body asks again until the list has come.
        auto bloc = std::make_shared<MatchesBloc>();
        auto page = openPage(bloc);
        // Waits only until the state has its lists, not until cards show, so that the click comes
        // while the first load is still under way.
        QTRY_VERIFY(!bloc->state().filters.isEmpty());
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("matches_filter_created")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shows(), MatchesListBody::Shows::cards, 10000);
        QCOMPARE(bloc->state().filterType, MatchesFilterType::created);
        // This tells the two lists apart: row 0 of the full list is Joined 4, which belongs to the
        // visitor.
        QCOMPARE(page->body()->cards()->model().row(0).match.user, m_f.owner.user.id);
    }

    void theEndLoadsOneMorePage_data()
    {
        QTest::addColumn<bool>("allStored");
        QTest::newRow("only what the pages bring") << false;
        // The catch-up has stored every match: the watch over the store is wider than the pages.
        QTest::newRow("all stored before") << true;
    }
    // Walks the list to its end, one arrival at a time: 10 rows, then 20, then 30, then a request
    // that brings no rows but ends the paging. Each arrival may cost just one request, so the
    // count rises from asked to asked + 3. With all 30 matches stored beforehand the same steps
    // must hold, which shows that the rows follow the pages fetched and not the contents of the
    // store.
    void theEndLoadsOneMorePage()
    {
        QFETCH(bool, allStored);
        if (allStored) {
            for (const QString &id : m_created + m_joined)
                m_f.storedMatch(id);
        }
        auto bloc = std::make_shared<MatchesBloc>();
        auto page = openPage(bloc);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(*page), 10, 10000);
        const int asked = backendPages();
        QScrollBar *bar = page->body()->cards()->verticalScrollBar();
        // The range is zero until the cards are laid out, and setting the bar to its maximum would
        // then move nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // More movements inside the end zone before the page came.
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(*page), 20, 10000);
        // A while for a second page that should never come.
        QTest::qWait(300);
        QCOMPARE(shownRows(*page), 20);
        // One arrival, one page from the backend: the next ten after the last one fetched.
        QCOMPARE(backendPages(), asked + 1);
        QVERIFY(page->body()->showsTrailingSpinner());
        // The next arrival (past the load events' throttle window): the last ten.
        QTest::qWait(150);
        // Going to the top first leaves the end zone, so the next move to the maximum is a real
        // change of value and counts as a new arrival.
        bar->setValue(0);
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(*page), kCreated + kJoined, 10000);
        QCOMPARE(backendPages(), asked + 2);
        // A full last page may have more behind it: one more arrival finds the end.
        QTest::qWait(150);
        bar->setValue(0);
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // The row count stays at 30 through this request, so the vanishing spinner is what shows
        // that the reply has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(!page->body()->showsTrailingSpinner(), 10000);
        QCOMPARE(shownRows(*page), kCreated + kJoined);
        QCOMPARE(backendPages(), asked + 3);
        // At the end nothing more is asked for.
        QTest::qWait(300);
        // The same move as before, top then end, but now it must not lead to a request. A retrying
        // check would pass at once on an unchanged count, so a fixed wait follows.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        // A while for a page that should never be asked for.
        QTest::qWait(300);
        QCOMPARE(backendPages(), asked + 3);
    }

    // A change pushed by the server must reach the card without a new page request, and without
    // moving the card or the scroll position. The match belongs to the visitor and has the owner
    // as a player, so it is in the owner's list while another user cancels it.
    void aPushedCancelChangesTheCardInPlace()
    {
        for (const QString &id : m_created + m_joined)
            m_f.storedMatch(id);
        auto bloc = std::make_shared<MatchesBloc>();
        auto page = openPage(bloc);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(*page), 10, 10000);
        MatchCardWrap *cards = page->body()->cards();
        QScrollBar *bar = cards->verticalScrollBar();
        // More than 40 of range leaves room to scroll by 30 without touching the end. The offset
        // is not zero, so a list that jumped back to the top would be noticed.
        QTRY_VERIFY(bar->maximum() > 40);
        bar->setValue(qMin(30, bar->maximum()));
        const int scrolled = bar->value();
        // The visitor's match: the client's socket is the visitor's, who is told of the cancel.
        const QString id = m_joined.at(1);
        // rowOf is tested for a negative result before the row is used as an index.
        const int row = cards->model().rowOf(id);
        QVERIFY(row >= 0);
        const QRect before = cards->visualRect(cards->model().index(row, 0));
        const int asked = backendPages();

        // Sent with the visitor's token, since the visitor created this match, although the page
        // belongs to the owner.
        m_f.backend.rest("DELETE", QStringLiteral("/match/cancell/") + id, {}, m_f.visitor.token);
        // The retry evaluates the whole expression again, so the row is looked up anew each time
        // and the check holds even if the card had moved.
        QTRY_COMPARE_WITH_TIMEOUT(cards->model().row(cards->model().rowOf(id)).match.status, MatchStatus::cancelled,
                                  10000);
        // The value is in ARGB order: an opaque alpha of FF, red FF, green 52 and blue 52.
        QCOMPARE(matchStatusColour(MatchStatus::cancelled), QRgb(0xFFFF5252));
        QCOMPARE(bar->value(), scrolled);
        // The same rectangle in viewport coordinates, with the same scroll value above, means that
        // the card has neither moved nor changed size.
        QCOMPARE(cards->visualRect(cards->model().index(cards->model().rowOf(id), 0)), before);
        QCOMPARE(shownRows(*page), 10);
        QCOMPARE(backendPages(), asked);
        // The text a screen reader gets must follow the change as well, not only the colour.
        QVERIFY(cards->model()
                    .index(cards->model().rowOf(id), 0)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .endsWith(matchStatusText(MatchStatus::cancelled)));
    }

    void aFailedFirstPageThenRefresh()
    {
        // Set before the page opens, so the very first request gets the 500.
        m_f.backend.failRoute(playerMatchesPath(), 500);
        auto bloc = std::make_shared<MatchesBloc>();
        auto page = openPage(bloc);
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shows(), MatchesListBody::Shows::failure, 10000);
        QCOMPARE(page->body()->message(), QStringLiteral("Error loading matches"));
        QCOMPARE(shownRows(*page), 0);
        // F5 starts over; the backend answers again.
        m_f.backend.failRoute(playerMatchesPath(), 0);
        // Past the load events' throttle window, which would drop it for good.
        QTest::qWait(150);
        page->refreshTrigger()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shows(), MatchesListBody::Shows::cards, 10000);
        QCOMPARE(shownRows(*page), 10);
    }

    void aResetWhileShownStartsTheListsOver()
    {
        auto bloc = std::make_shared<MatchesBloc>();
        auto page = openPage(bloc);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(*page), 10, 10000);
        const int asked = backendPages();
        // The event goes straight to the bloc while the page is open, with nothing done on the
        // page itself. The page has to notice that its lists are gone and ask for the shown one
        // again.
        bloc->add(ResetMatches{});
        QTRY_VERIFY(!bloc->state().filters.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shows(), MatchesListBody::Shows::cards, 10000);
        QCOMPARE(bloc->state().filters.size(), 3);
        // Three lists come back but only one request is made: the lists that are not shown wait
        // until they are chosen.
        QCOMPARE(backendPages(), asked + 1);
    }

    // Enums are stored as int, which Qt Test can hold in a column and print without registering a
    // type. The table fixes the precedence: a failure hides the cards even when there are rows,
    // and the trailing spinner needs success, at least one row and an end not yet reached.
    void theBodyFollowsTheList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("reachedMax");
        QTest::addColumn<int>("shows");
        QTest::addColumn<bool>("trailingSpinner");
        QTest::addColumn<QString>("message");
        const QString error = QStringLiteral("Error loading matches");
        const QString none = QStringLiteral("No matches found");
        QTest::newRow("initial") << int(BlocStatus::initial) << 0 << false << int(MatchesListBody::Shows::spinner)
                                 << false << QString();
        QTest::newRow("rows, more to come")
            << int(BlocStatus::success) << 3 << false << int(MatchesListBody::Shows::cards) << true << QString();
        QTest::newRow("rows, at the end")
            << int(BlocStatus::success) << 3 << true << int(MatchesListBody::Shows::cards) << false << QString();
        QTest::newRow("no rows") << int(BlocStatus::success) << 0 << true << int(MatchesListBody::Shows::empty) << false
                                 << none;
        QTest::newRow("failure with rows")
            << int(BlocStatus::failure) << 3 << false << int(MatchesListBody::Shows::failure) << false << error;
        QTest::newRow("failure without rows")
            << int(BlocStatus::failure) << 0 << false << int(MatchesListBody::Shows::failure) << false << error;
    }

    void theBodyFollowsTheList()
    {
        QFETCH(int, status);
        QFETCH(int, rows);
        QFETCH(bool, reachedMax);
        QFETCH(int, shows);
        QFETCH(bool, trailingSpinner);
        QFETCH(QString, message);
        // The body gets two null arguments and is driven by apply alone, so no load runs and the
        // result depends on the given state only.
        MatchesListBody body(nullptr, nullptr);
        body.resize(1100, 600);
        body.show();
        MatchesFilterState list{MatchesFilterType::all, reachedMax, BlocStatus(status), {}};
        for (int i = 0; i < rows; ++i)
            list.matches << browsekit::matchRow(i);
        MatchesState state;
        state.filters = {list};
        body.apply(state);
        QCOMPARE(int(body.shows()), shows);
        QCOMPARE(body.showsTrailingSpinner(), trailingSpinner);
        QCOMPARE(body.message(), message);
        // In the two failure cases the model still holds the rows it was given, 3 or 0, though the
        // body shows the error in place of the cards.
        QCOMPARE(body.cards()->model().rowCount(), shows == int(MatchesListBody::Shows::spinner) ? 0 : rows);
    }

    // Checks the geometry with six cards at a width of 1100: rows 0 to 3 share the first line, and
    // row 4 starts the second line under row 0.
    void fourCardsARow()
    {
        MatchesListBody body(nullptr, nullptr);
        body.resize(1100, 600);
        body.show();
        MatchesFilterState list{MatchesFilterType::all, true, BlocStatus::success, {}};
        for (int i = 0; i < 6; ++i)
            list.matches << browsekit::matchRow(i);
        MatchesState state;
        state.filters = {list};
        body.apply(state);
        MatchCardWrap *cards = body.cards();
        // The last card is the one waited for, so the positions read below come from a finished
        // layout.
        QTRY_VERIFY(cards->visualRect(cards->model().index(5, 0)).isValid());
        const auto rect = [cards](int row) { return cards->visualRect(cards->model().index(row, 0)); };
        QCOMPARE(rect(3).top(), rect(0).top());
        QVERIFY(rect(4).top() > rect(0).bottom());
        QCOMPARE(rect(4).left(), rect(0).left());
        // QRect::right() is the last pixel inside, one less than left plus width, hence the extra
        // 1. A card from 0 with width 260 has right 259; if the next began at 270, the gap would
        // be 270 - 259 - 1 = 10.
        QCOMPARE(rect(1).left() - rect(0).right() - 1, MatchCardWrap::kGap);
        QCOMPARE(rect(0).width(), cards->rowWidth());
    }
};

QTEST_MAIN(TestMatchesPage)
#include "test_matches_page.moc"
