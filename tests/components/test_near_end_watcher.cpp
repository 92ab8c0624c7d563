#include "components/lists/near_end_watcher.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// A paging list asks for its next page when the user arrives near its end: once per arrival,
// not once per pixel scrolled there, and again after leaving the end or after more rows. The
// holders throttle and drop these asks, so a list resting at its end asks again until its holder
// says the end is reached.
class TestNearEndWatcher : public QObject
{
    Q_OBJECT

private slots:
    void theRule_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("near");
        // clang-format off
        QTest::newRow("below 90 %")          << 899  << 1000 << false << false;
        QTest::newRow("at 90 %")             << 900  << 1000 << false << true;
        QTest::newRow("at the end")          << 1000 << 1000 << false << true;
        QTest::newRow("reversed, at 10 %")   << 100  << 1000 << true  << true;
        QTest::newRow("reversed, above")     << 101  << 1000 << true  << false;
        QTest::newRow("reversed, at the top")<< 0    << 1000 << true  << true;
        QTest::newRow("a list that fits")    << 0    << 0    << false << false;
        QTest::newRow("odd range")           << 9    << 10   << false << true;
        QTest::newRow("odd range, below")    << 8    << 10   << false << false;
        // clang-format on
    }

    void theRule()
    {
        QFETCH(int, value);
        QFETCH(int, maximum);
        QFETCH(bool, reversed);
        QFETCH(bool, near);
        QCOMPARE(isScrolledNearEnd(value, maximum, reversed), near);
    }

    void oncePerArrival_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("down to the bottom") << false;
        QTest::newRow("reversed, up to the top") << true;
    }

    void oncePerArrival()
    {
        QFETCH(bool, reversed);
        QScrollBar bar;
        bar.setRange(0, 1000);
        const auto towardsEnd = [reversed](int step) { return reversed ? 1000 - step : step; };
        bar.setValue(towardsEnd(0));
        NearEndWatcher watcher(&bar);
        watcher.setReversed(reversed);
        QSignalSpy fired(&watcher, &NearEndWatcher::nearEnd);

        for (int step = 0; step <= 1000; step += 5)
            bar.setValue(towardsEnd(step));
        QCOMPARE(fired.size(), 1);
        // Back and forth inside the end zone: still that one arrival.
        bar.setValue(towardsEnd(920));
        bar.setValue(towardsEnd(990));
        QCOMPARE(fired.size(), 1);
        // Leaving the zone and coming back is a new arrival.
        bar.setValue(towardsEnd(500));
        bar.setValue(towardsEnd(950));
        QCOMPARE(fired.size(), 2);
    }

    void moreRowsAreANewEndToArriveAt()
    {
        QScrollBar bar;
        bar.setRange(0, 1000);
        NearEndWatcher watcher(&bar);
        QSignalSpy fired(&watcher, &NearEndWatcher::nearEnd);
        bar.setValue(1000);
        QCOMPARE(fired.size(), 1);
        // A page arrived, but the user is still in the last 10 %: the next page is asked for.
        bar.setRange(0, 1050);
        QCOMPARE(fired.size(), 2);
        // A page that moves the end away re-arms without firing; scrolling there fires.
        bar.setRange(0, 3000);
        QCOMPARE(fired.size(), 2);
        bar.setValue(2800);
        QCOMPARE(fired.size(), 3);
        // A shorter list is no new end.
        bar.setRange(0, 2900);
        QCOMPARE(fired.size(), 3);
    }

    void suspendedItWaitsAndThenLooksOnce()
    {
        QScrollBar bar;
        bar.setRange(0, 1000);
        NearEndWatcher watcher(&bar);
        QSignalSpy fired(&watcher, &NearEndWatcher::nearEnd);
        watcher.setSuspended(true);
        bar.setValue(950);
        bar.setValue(960);
        QCOMPARE(fired.size(), 0);
        watcher.setSuspended(false);
        QCOMPARE(fired.size(), 1);
    }

    void restingAtTheEndAsksAgainUntilTheEndIsSaid()
    {
        QScrollBar bar;
        bar.setRange(0, 1000);
        NearEndWatcher watcher(&bar);
        watcher.setRepeatPauses(5ms, 10ms);
        QSignalSpy fired(&watcher, &NearEndWatcher::nearEnd);
        bar.setValue(950);
        QCOMPARE(fired.size(), 1);
        // No page came (the holder dropped the ask): it asks again, and again.
        QTRY_VERIFY(fired.size() >= 4);

        watcher.setEndReached(true);
        QVERIFY(!watcher.isAskingAgain());
        const int asked = fired.size();
        // Past the repeat pauses: no new ask is due.
        QTest::qWait(40);
        bar.setValue(1000);
        bar.setRange(0, 1100);
        QCOMPARE(fired.size(), asked);
        // The holder has more again (a reset): the list resting there asks at once.
        watcher.setEndReached(false);
        QCOMPARE(fired.size(), asked + 1);
        QVERIFY(watcher.isAskingAgain());
    }

    void whatStopsTheAsking_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("scrolled away from the end") << QStringLiteral("away");
        QTest::newRow("hidden") << QStringLiteral("hidden");
        QTest::newRow("the end said") << QStringLiteral("end");
    }

    void whatStopsTheAsking()
    {
        QFETCH(QString, what);
        QScrollBar bar;
        bar.setRange(0, 1000);
        NearEndWatcher watcher(&bar);
        watcher.setRepeatPauses(5ms, 10ms);
        QSignalSpy fired(&watcher, &NearEndWatcher::nearEnd);
        bar.setValue(1000);
        QTRY_VERIFY(fired.size() >= 2);
        if (what == u"away")
            bar.setValue(100);
        else if (what == u"hidden")
            watcher.setShown(false);
        else
            watcher.setEndReached(true);
        QVERIFY(!watcher.isAskingAgain());
        const int asked = fired.size();
        // Past the repeat pauses: no new ask is due.
        QTest::qWait(40);
        QCOMPARE(fired.size(), asked);
        // Shown again at the end, or back at it: a new arrival.
        if (what == u"away")
            bar.setValue(1000);
        else if (what == u"hidden")
            watcher.setShown(true);
        else
            return;
        QCOMPARE(fired.size(), asked + 1);
    }

    // Rows that all fit leave the bar no range: such a list rests at its end and asks, until
    // its holder says the end; an empty one waits for its first page.
    void rowsThatFitRestAtTheEnd_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("top to bottom") << false;
        QTest::newRow("reversed") << true;
    }

    void rowsThatFitRestAtTheEnd()
    {
        QFETCH(bool, reversed);
        QScrollBar bar;
        bar.setRange(0, 0);
        NearEndWatcher watcher(&bar);
        watcher.setReversed(reversed);
        watcher.setRepeatPauses(5ms, 10ms);
        QSignalSpy fired(&watcher, &NearEndWatcher::nearEnd);
        watcher.setContentCount(0);
        watcher.setEndReached(false);
        // Past the repeat pauses: an empty list asks nothing.
        QTest::qWait(30);
        QCOMPARE(fired.size(), 0);

        watcher.setContentCount(5);
        QCOMPARE(fired.size(), 1);
        // The ask was dropped: it asks again.
        QTRY_VERIFY(fired.size() >= 3);
        // A page came and still fits: asked at once.
        const int beforePage = fired.size();
        watcher.setContentCount(10);
        QCOMPARE(fired.size(), beforePage + 1);

        watcher.setEndReached(true);
        QVERIFY(!watcher.isAskingAgain());
        const int asked = fired.size();
        // Past the repeat pauses: no new ask is due.
        QTest::qWait(30);
        watcher.setContentCount(12);
        QCOMPARE(fired.size(), asked);
        // The rows no longer fit and the user is away from the end: nothing to ask.
        watcher.setEndReached(false);
        bar.setRange(0, 1000);
        bar.setValue(reversed ? 1000 : 0);
        const int away = fired.size();
        // Past the repeat pauses: no new ask is due.
        QTest::qWait(30);
        QCOMPARE(fired.size(), away);
    }

    void suspendedItKeepsTheNextAskForLater()
    {
        QScrollBar bar;
        bar.setRange(0, 1000);
        NearEndWatcher watcher(&bar);
        watcher.setRepeatPauses(5ms, 10ms);
        QSignalSpy fired(&watcher, &NearEndWatcher::nearEnd);
        bar.setValue(1000);
        QCOMPARE(fired.size(), 1);
        watcher.setSuspended(true);
        // Past the repeat pauses: a suspended watcher asks nothing.
        QTest::qWait(30);
        QCOMPARE(fired.size(), 1);
        // Still resting there, with no new rows: the ask is due again.
        watcher.setSuspended(false);
        QVERIFY(watcher.isAskingAgain());
        QTRY_VERIFY(fired.size() >= 2);
    }
};

QTEST_MAIN(TestNearEndWatcher)
#include "test_near_end_watcher.moc"
