/*
 * Drives a real, shown KeyedListView with the mouse, the keyboard, the accessibility interface and
 * changing rows. Each test builds a Fixture, gives its model rows, shows the view and then
 * compares pixel positions, keys or signals. Lists long enough to scroll go through
 * Fixture::show(), which waits for a scroll range; the paging tests show the view directly, since
 * theirs may never have one. The paging tests also play the holder that answers nearEnd with more
 * rows, and wait a while to prove that no further request comes.
 */
#include "components/lists/keyed_list_view.h"
#include "components/lists/near_end_watcher.h"
#include "components/list_fixture.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace listfixture;
using namespace std::chrono_literals;

namespace {

// Rows of one line each: a few of them fit the view.
QList<Row> shortRows(int first, int count)
{
    // The key carries the row number, so a page that starts where the last one stopped, such as 3
    // to 5 after 0 to 2, repeats no key.
    QList<Row> list;
    for (int i = first; i < first + count; ++i)
        list.append({QStringLiteral("s") + QString::number(i), QStringLiteral("row %1").arg(i), i});
    return list;
}

} // namespace

// A list that a user reads while rows arrive: what is in view stays in view, and the rows can
// be reached, read and activated without a mouse.
class TestKeyedListView : public QObject
{
    Q_OBJECT

    struct Fixture {
        // The delegate is built with the model's address, so the model comes first; members are
        // destroyed in reverse order, so it also outlives the view and the delegate.
        Model model;
        KeyedListView view;
        Delegate delegate{&model};

        Fixture()
        {
            view.setModel(&model);
            view.setRowDelegate(&delegate);
            view.resize(320, 400);
        }
        // Needs rows that overflow the view, as it waits for a scroll range above zero. A failed
        // wait returns from here alone; the calling test goes on.
        void show()
        {
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            // Let the first layout and the one after the scroll bar's arrival finish.
            QTRY_VERIFY(view.verticalScrollBar()->maximum() > 0);
            QTest::qWait(300);
        }
        // Gives an empty string where no row lies under the point, which the tests use to tell
        // that they hit one.
        QString keyAt(QPoint point) const { return view.indexAt(point).data(KeyedListModelBase::KeyRole).toString(); }
        // A point in the viewport just past the left gap and 150 pixels down, well inside a view
        // 400 pixels high.
        QPoint probe() const { return {view.spacing() + 5, 150}; }
    };

private slots:
    void rowsInViewStayWhenRowsArriveAboveOrBelow_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QList<Row>>("after");
        // The starting list that the test sets itself, with the numbers 0 to 599; the lists below
        // are what it turns into.
        QList<Row> shown = rows(0, 600);
        // clang-format off
        QTest::newRow("50 prepended")           << false << rows(-50, 650);
        QTest::newRow("50 appended")            << false << rows(0, 650);
        QTest::newRow("50 prepended, reversed") << true  << rows(-50, 650);
        // The numbers 100 to 599 remain: the first hundred rows go, all of them above the place
        // the test looks at.
        QTest::newRow("rows above removed")     << false << rows(100, 500);
        // No row comes or goes here. Row 3 just gets 400 characters of text, so the height above
        // the view changes while the row numbers stay.
        QTest::newRow("a row above grows")      << false << [shown]() mutable {
            shown[3].text = QString(400, QLatin1Char('y'));
            return shown;
        }();
        // clang-format on
    }

    void rowsInViewStayWhenRowsArriveAboveOrBelow()
    {
        QFETCH(bool, reversed);
        QFETCH(QList<Row>, after);
        Fixture f;
        f.view.setReversed(reversed);
        f.model.setRows(rows(0, 600));
        f.show();
        // Halfway down there are rows on both sides of the view, so a change above and a change
        // below can both disturb it.
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum() / 2);
        const QString key = f.keyAt(f.probe());
        QVERIFY(!key.isEmpty());
        // The exact top is kept besides the key, since a row that slid by a few pixels could still
        // lie under the probe.
        const int top = f.view.visualRect(f.view.indexAt(f.probe())).top();
        // The current row is followed by key, not by number: with 50 rows prepended the same key
        // sits 50 rows further down.
        f.view.setCurrentIndex(f.model.index(f.model.rowOf(key)));

        f.model.setRows(after);

        QCOMPARE(f.keyAt(f.probe()), key);
        QCOMPARE(f.view.visualRect(f.view.indexAt(f.probe())).top(), top);
        QCOMPARE(f.view.currentKey(), key);
    }

    // A chat at its newest message stays there as a new one arrives below.
    void aReversedListAtTheBottomFollowsNewRows()
    {
        Fixture f;
        f.view.setReversed(true);
        f.model.setRows(rows(0, 300));
        f.show();
        // A reversed list opens at its end without being scrolled there. The check after the new
        // rows rests on this start.
        QCOMPARE(f.view.verticalScrollBar()->value(), f.view.verticalScrollBar()->maximum());
        f.model.setRows(rows(0, 303));
        QCOMPARE(f.view.verticalScrollBar()->value(), f.view.verticalScrollBar()->maximum());
        // The bar being at its maximum could also mean that the range is out of date, so the last
        // of the 303 rows must lie wholly inside the viewport too.
        const QModelIndex newest = f.model.index(302);
        QVERIFY(f.view.viewport()->rect().contains(f.view.visualRect(newest)));
    }

    void rowsAreNamedToScreenReaders()
    {
        Fixture f;
        f.model.setRows(rows(0, 20));
        f.show();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&f.view);
        QVERIFY(list);
        QAccessibleInterface *cell = list->child(3);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), row(3).text);
        // A changed text is what is read next.
        QList<Row> changed = rows(0, 20);
        changed[3].text = QStringLiteral("renamed");
        f.model.setRows(changed);
        // The cell is asked for anew, so the check does not depend on the earlier pointer
        // outliving the change.
        QCOMPARE(QAccessible::queryAccessibleInterface(&f.view)->child(3)->text(QAccessible::Name),
                 QStringLiteral("renamed"));
    }

    void theKeyboardMovesAndActivates()
    {
        Fixture f;
        f.model.setRows(rows(0, 20));
        f.show();
        f.view.setFocus();
        QSignalSpy activated(&f.view, &KeyedListView::rowActivated);
        // From row 2, Down and Return activate r3, then Down and the keypad's Enter activate r4.
        // Qt reports Return and Enter as different keys, so both are tried.
        f.view.setCurrentIndex(f.model.index(2));
        QTest::keyClick(&f.view, Qt::Key_Down);
        QTest::keyClick(&f.view, Qt::Key_Return);
        QTest::keyClick(&f.view, Qt::Key_Down);
        QTest::keyClick(&f.view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("r3"));
        QCOMPARE(activated.at(1).at(0).toString(), QStringLiteral("r4"));
    }

    // A click on a hit area reports the area with its row; a click beside it activates the row.
    void aClickReportsTheHitAreaOrTheRow()
    {
        Fixture f;
        f.model.setRows(rows(0, 20));
        f.show();
        QSignalSpy hit(&f.view, &KeyedListView::hitAreaClicked);
        QSignalSpy activated(&f.view, &KeyedListView::rowActivated);
        // Row rectangles are in viewport coordinates, which is why the clicks go to the viewport
        // and not to the view.
        const QRect rect = f.view.visualRect(f.model.index(1));
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(5, 5));
        QCOMPARE(hit.size(), 1);
        QCOMPARE(hit.first().at(0).toString(), QStringLiteral("r1"));
        QCOMPARE(hit.first().at(1).toInt(), Delegate::kLinkArea);
        QCOMPARE(hit.first().at(2).toString(), QStringLiteral("r1"));
        // A click that hits an area must not activate the row as well.
        QCOMPARE(activated.size(), 0);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(100, 5));
        // Still one: the second click, 100 pixels in, lies beside the area and counts for the row
        // alone.
        QCOMPARE(hit.size(), 1);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().at(0).toString(), QStringLiteral("r1"));
    }

    // The grid rules: a fixed count of columns, or as many as fit cells at most so wide.
    // A first page too short to scroll is a list resting at its end: it asks for the next
    // pages, as a holder that answers later gives them, until the holder says the end.
    void aShortPageAsksForTheNext_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("grid");
        QTest::newRow("rows") << false << false;
        QTest::newRow("reversed") << true << false;
        QTest::newRow("grid") << false << true;
    }

    void aShortPageAsksForTheNext()
    {
        QFETCH(bool, reversed);
        QFETCH(bool, grid);
        Fixture f;
        f.view.setReversed(reversed);
        if (grid)
            f.view.setGrid({2, 0, 16});
        // Short pauses between repeated requests, so that one too many would turn up within the
        // short wait at the end.
        f.view.nearEndWatcher()->setRepeatPauses(5ms, 10ms);
        constexpr int kPage = 3;
        constexpr int kPages = 3;
        int asked = 0;
        QList<Row> held = shortRows(0, kPage);
        // The answer is sent from the event loop, after the signal has returned, as a holder that
        // loads its rows would do. The list grows from 3 to 6 to 9 rows; a request beyond that
        // adds nothing and reports the end again.
        QObject::connect(&f.view, &KeyedListView::nearEnd, &f.view, [&] {
            ++asked;
            QTimer::singleShot(0, &f.view, [&] {
                if (held.size() < kPage * kPages)
                    held.append(shortRows(int(held.size()), kPage));
                f.model.setRows(held);
                f.view.setEndReached(held.size() >= kPage * kPages);
            });
        });
        // Telling the view that the end is not reached is what turns paging on; a view that was
        // never told asks for nothing.
        f.view.setEndReached(false);
        f.model.setRows(held);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));

        QTRY_COMPARE(f.model.rowCount(), kPage * kPages);
        QTRY_VERIFY(f.view.nearEndWatcher()->isEndReached());
        // All nine rows still fit, so the requests came from the list being short and not from
        // scrolling.
        QCOMPARE(f.view.verticalScrollBar()->maximum(), 0);
        QVERIFY(!f.view.nearEndWatcher()->isAskingAgain());
        // The number of requests so far is left open; what counts is that it no longer grows once
        // the end is reported.
        const int before = asked;
        // A while for an ask that should never come.
        QTest::qWait(50);
        QCOMPARE(asked, before);
    }

    void whatAsksForNoPage_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a page that fills the view") << QStringLiteral("full");
        QTest::newRow("an empty list") << QStringLiteral("empty");
        QTest::newRow("a list that does not page") << QStringLiteral("unpaged");
        QTest::newRow("a short list at its end") << QStringLiteral("end");
    }

    void whatAsksForNoPage()
    {
        QFETCH(QString, what);
        Fixture f;
        f.view.nearEndWatcher()->setRepeatPauses(5ms, 10ms);
        QSignalSpy asked(&f.view, &KeyedListView::nearEnd);
        // An unpaged list is never told about its end at all. Of the others, one is told that it
        // is there, while the full and the empty list are told that more may follow.
        if (what != u"unpaged")
            f.view.setEndReached(what == u"end");
        if (what == u"full")
            f.model.setRows(shortRows(0, 200));
        else if (what != u"empty")
            f.model.setRows(shortRows(0, 3));
        // By now 200 rows overflow the view, the empty case has none, and the other two hold 3
        // rows, which would ask for more if paging were on and the end not reached.
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // A while for an ask that should never come.
        QTest::qWait(100);
        QCOMPARE(asked.size(), 0);
        QVERIFY(!f.view.nearEndWatcher()->isAskingAgain());
    }

    void gridCellsFollowTheirRule_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("maxCellWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected");
        // With a cap the fewest columns that respect it are used. Leaving margins aside, 700 in
        // two columns is (700 - 16) / 2 = 342, too wide, and in three 222; 1000 in three is 322
        // and in four 238.
        QTest::newRow("three columns") << 3 << 0 << 700 << 3;
        QTest::newRow("at most 250 wide, 700") << 0 << 250 << 700 << 3;
        QTest::newRow("at most 250 wide, 1000") << 0 << 250 << 1000 << 4;
        QTest::newRow("at most 250 wide, narrow") << 0 << 250 << 200 << 1;
    }

    void gridCellsFollowTheirRule()
    {
        QFETCH(int, columns);
        QFETCH(int, maxCellWidth);
        QFETCH(int, width);
        QFETCH(int, expected);
        Fixture f;
        // The three values are the column count, the widest cell allowed and the gap. A count of 0
        // leaves the choice to the cap, and a cap of 0 sets no limit.
        f.view.setGrid({columns, maxCellWidth, 16});
        f.model.setRows(rows(0, 40));
        f.view.resize(width, 500);
        f.show();
        const int top = f.view.visualRect(f.model.index(0)).top();
        for (int i = 0; i < expected; ++i)
            QCOMPARE(f.view.visualRect(f.model.index(i)).top(), top);
        // The cells before this one share the first line and this one starts lower, which pins the
        // column count from both sides.
        QVERIFY(f.view.visualRect(f.model.index(expected)).top() > top);
        const QRect first = f.view.visualRect(f.model.index(0));
        const QRect second = f.view.visualRect(f.model.index(1));
        // QRect::right() is the last pixel inside, hence the extra one: a cell from 0 to 99 and
        // the next from 116 give 116 - 99 - 1 = 16.
        if (expected > 1)
            QCOMPARE(second.left() - first.right() - 1, 16);
        QCOMPARE(first.width(), f.view.rowWidth());
        if (maxCellWidth > 0)
            QVERIFY(first.width() <= maxCellWidth);
    }
};

QTEST_MAIN(TestKeyedListView)
#include "test_keyed_list_view.moc"
