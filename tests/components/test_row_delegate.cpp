#include "components/lists/keyed_list_view.h"
#include "components/list_fixture.h"

#include <QScrollBar>
#include <QTest>

using namespace listfixture;

// A painted row is measured once per width and value: a view lays out all rows on every change
// and paints them on every scroll, so a layout made again for nothing costs each row each time,
// and a layout kept too long paints a row that is no longer there.
class TestRowDelegate : public QObject
{
    Q_OBJECT

    struct Fixture {
        Model model;
        KeyedListView view;
        Delegate delegate{&model};

        explicit Fixture(int count = 60)
        {
            view.setModel(&model);
            view.setRowDelegate(&delegate);
            view.resize(320, 300);
            model.setRows(rows(0, count));
            view.show();
        }
        bool settle()
        {
            if (!QTest::qWaitForWindowExposed(&view))
                return false;
            // The scroll bar's arrival narrows the rows: laid out again after a moment.
            QTest::qWait(300);
            return true;
        }
        int layoutsOf(const QString &key) const { return delegate.layouts.value(key); }
        int allLayouts() const
        {
            int sum = 0;
            for (int count : delegate.layouts)
                sum += count;
            return sum;
        }
    };

private slots:
    void scrollingAndRepaintingMeasureNothingAgain()
    {
        Fixture f;
        QVERIFY(f.settle());
        QCOMPARE(f.delegate.layouts.size(), 60);
        QCOMPARE(f.delegate.widths.last(), f.view.rowWidth());
        f.delegate.layouts.clear();
        QScrollBar *bar = f.view.verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += 37) {
            bar->setValue(value);
            f.view.viewport()->repaint();
        }
        f.model.setRows(rows(0, 60)); // an equal list
        f.view.doItemsLayout();
        QCOMPARE(f.allLayouts(), 0);
    }

    void aWidthChangeMeasuresEveryRowAgainOnce()
    {
        Fixture f;
        QVERIFY(f.settle());
        const QSize before = f.view.visualRect(f.model.index(6)).size();
        f.delegate.layouts.clear();
        f.view.resize(200, 300);
        QTRY_COMPARE(f.allLayouts(), 60);
        // Past the relayout after a resize: nothing is measured again.
        QTest::qWait(200);
        f.view.viewport()->repaint();
        QCOMPARE(f.allLayouts(), 60);
        for (const QString &key : f.delegate.layouts.keys())
            QCOMPARE(f.layoutsOf(key), 1);
        // Narrower, the long text wraps over more lines.
        QVERIFY(f.view.visualRect(f.model.index(6)).height() > before.height());
        QCOMPARE(f.delegate.widths.last(), f.view.rowWidth());
    }

    void aChangedRowIsMeasuredAgainAloneAndTakesItsNewSize()
    {
        Fixture f;
        QVERIFY(f.settle());
        const int height = f.view.visualRect(f.model.index(2)).height();
        f.delegate.layouts.clear();
        QList<Row> changed = rows(0, 60);
        changed[2].text = QString(300, QLatin1Char('w')) + QStringLiteral(" end");
        changed[5].score = 99; // not painted, yet a new value: measured again
        f.model.setRows(changed);
        f.view.viewport()->repaint();
        // A while for measurements that should not happen.
        QTest::qWait(20);
        QCOMPARE(f.delegate.layouts.size(), 2);
        QCOMPARE(f.layoutsOf(QStringLiteral("r2")), 1);
        QCOMPARE(f.layoutsOf(QStringLiteral("r5")), 1);
        QVERIFY(f.view.visualRect(f.model.index(2)).height() > height);
        // New rows are measured, the rest not.
        f.delegate.layouts.clear();
        changed.prepend(row(100));
        f.model.setRows(changed);
        f.view.viewport()->repaint();
        QCOMPARE(f.delegate.layouts.keys(), QList<QString>{QStringLiteral("r100")});
    }

    // A long history scrolled end to end: only the rows used last keep their whole layout, every
    // row keeps its size (a new layout of the list measures only new rows), and a row that comes back
    // into view is measured again into the same place, hit areas and pixels.
    void rowsFarFromViewGiveTheirLayoutsBack()
    {
        constexpr int kRows = 2000;
        Fixture f(kRows);
        QVERIFY(f.settle());
        const QModelIndex first = f.model.index(0);
        const QRect firstRect = f.view.visualRect(first);
        const QImage top = f.view.viewport()->grab().toImage();
        f.delegate.layouts.clear();

        QScrollBar *bar = f.view.verticalScrollBar();
        std::size_t most = 0;
        for (int value = 0; value < bar->maximum(); value += f.view.viewport()->height() / 2) {
            bar->setValue(value);
            f.view.viewport()->repaint();
            most = std::max(most, f.delegate.layoutsHeld());
        }
        bar->setValue(bar->maximum());
        f.view.viewport()->repaint();
        QVERIFY(most <= RowDelegate::kLayoutsKept);
        QVERIFY(f.delegate.layoutsHeld() > 0);
        QCOMPARE(f.layoutsOf(QStringLiteral("r0")), 0);

        // A new row at the end: the list is laid out again, and only that row is measured.
        f.delegate.layouts.clear();
        f.model.setRows(rows(0, kRows + 1));
        QCOMPARE(f.delegate.layouts.keys(), QList<QString>{QStringLiteral("r%1").arg(kRows)});

        bar->setValue(0);
        f.view.viewport()->repaint();
        QCOMPARE(f.layoutsOf(QStringLiteral("r0")), 1);
        QCOMPARE(f.view.visualRect(first), firstRect);
        QCOMPARE(f.view.viewport()->grab().toImage(), top);
        QStyleOptionViewItem option;
        option.rect = firstRect;
        option.widget = &f.view;
        const HitArea *link = f.delegate.layoutOf(option, first).hitAreaAt(QPoint(5, 5));
        QVERIFY(link);
        QCOMPARE(link->value, QStringLiteral("r0"));
        QVERIFY(f.delegate.layoutsHeld() <= RowDelegate::kLayoutsKept);
    }
};

QTEST_MAIN(TestRowDelegate)
#include "test_row_delegate.moc"
