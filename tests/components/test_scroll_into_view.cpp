#include "components/animation/entry_fade.h"
#include "components/layout/scroll_into_view.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <QPointer>

// A block scrolled into view moves the area as little as it takes, eased over the time given.
class TestScrollIntoView : public QObject
{
    Q_OBJECT

    // A 200 px high area over a 1000 px column with a 100 px block at blockTop.
    struct Area {
        QScrollArea area;
        QWidget *block = nullptr;

        explicit Area(int blockTop, int blockHeight = 100)
        {
            auto *column = new QWidget;
            column->setFixedSize(300, 1000);
            block = new QWidget(column);
            block->setGeometry(0, blockTop, 300, blockHeight);
            area.setWidget(column);
            area.setFrameShape(QFrame::NoFrame);
            area.resize(320, 200);
            area.show();
        }
        int value() const { return area.verticalScrollBar()->value(); }
    };

private slots:
    void init() { EntryFade::setInstant(false); }

    void movesAsLittleAsItTakes_data()
    {
        QTest::addColumn<int>("blockTop");
        QTest::addColumn<int>("blockHeight");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // clang-format off
        QTest::newRow("below: its bottom comes up")   << 600 << 100 << 0   << 516; // 700 + 16 - 200
        QTest::newRow("above: its top comes down")    << 100 << 100 << 500 << 84;
        QTest::newRow("in view: nothing moves")       << 40  << 100 << 0   << 0;
        QTest::newRow("taller than the view: its top") << 300 << 400 << 0   << 284;
        QTest::newRow("past the end: the end")        << 900 << 100 << 0   << 800;
        // clang-format on
    }
    void movesAsLittleAsItTakes()
    {
        QFETCH(int, blockTop);
        QFETCH(int, blockHeight);
        QFETCH(int, start);
        QFETCH(int, end);
        Area a(blockTop, blockHeight);
        a.area.verticalScrollBar()->setValue(start);
        QVariantAnimation *animation = scrollIntoView(a.block, std::chrono::milliseconds(300));
        QCOMPARE(animation != nullptr, start != end);
        if (!animation) {
            QCOMPARE(a.value(), start);
            return;
        }
        QCOMPARE(animation->duration(), 300);
        // Driven by hand rather than waited for: eased, it is past neither end halfway.
        animation->pause();
        animation->setCurrentTime(150);
        QVERIFY(a.value() != start && a.value() != end);
        QVERIFY(std::min(start, end) < a.value() && a.value() < std::max(start, end));
        animation->setCurrentTime(300);
        QCOMPARE(a.value(), end);
    }

    // A second call takes over from the first; instant fades jump at once.
    void theNewestCallWins()
    {
        Area a(600);
        QPointer<QVariantAnimation> first = scrollIntoView(a.block, std::chrono::milliseconds(300));
        QVERIFY(first);
        a.block->move(0, 800);
        QPointer<QVariantAnimation> second = scrollIntoView(a.block, std::chrono::milliseconds(300));
        QVERIFY(!first);
        QVERIFY(second);
        QTRY_COMPARE(a.value(), 716);
        EntryFade::setInstant(true);
        a.block->move(0, 0);
        QVERIFY(!scrollIntoView(a.block, std::chrono::milliseconds(300)));
        QCOMPARE(a.value(), 0);
    }
};

QTEST_MAIN(TestScrollIntoView)
#include "test_scroll_into_view.moc"
