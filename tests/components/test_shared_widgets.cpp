/*
 * Drives the shared widgets through direct layout calls, simulated mouse and key input and the
 * accessibility tree, then compares geometry, signals and texts. Labels are compared literally, so
 * init() puts the language back to English before each test, which matters because one test
 * switches to Spanish. The refresh test uses waitForGate() as its work: a run stays open until the
 * test releases the gate, so overlapping triggers can be tried without timers.
 */
#include "components/buttons/icon_button.h"
#include "components/buttons/link_button.h"
#include "components/buttons/segmented_control.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/share_service.h"
#include "components/feedback/toast.h"
#include "components/layout/flow_layout.h"
#include "components/navigation/refresh_trigger.h"
#include "components/text/expandable_text.h"
#include "i18n/language_settings.h"
#include "support/manual_gate.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A box of a fixed size, as a chip is.
class Box final : public QWidget
{
public:
    // The size is reported only as a hint; the layout under test does the placing.
    explicit Box(QSize size)
        : m_size(size)
    {
    }
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// An object without an interface gives an empty name, so the comparison fails with a message
// instead of crashing.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// Counts the run before it waits, so a started refresh shows in runs at once. The gate is taken by
// value: the coroutine holds its own reference, and the test may put a new gate in its variable
// meanwhile. The counter is a plain pointer and has to outlive the run.
QCoro::Task<> waitForGate(std::shared_ptr<ManualGate> gate, int *runs)
{
    ++*runs;
    ManualGateAwaiter awaiter{gate};
    co_await awaiter;
}

// Long enough to need more than three lines at the 220 px used below, and short enough to fit
// within two at 5000 px.
const QString kLongText = QStringLiteral(
    "A match for the whole evening: we meet at eight, play the first map twice, then switch sides and keep going "
    "until somebody wins three rounds in a row, and whoever loses brings the snacks next time we play together.");

} // namespace

class TestSharedWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Blocks until the language is set, so no test starts with the texts of the one before.
    void init() { QCoro::waitFor(LanguageSettings::instance().setLanguage(AppLocale::en, false)); }

    // Chips of 50 x 20, 10 apart both ways: the rows and the height at each width.
    void flowWrapsAtTheWidth_data()
    {
        // A row of n chips needs 50 * n + 10 * (n - 1) px, so five need exactly 290 and at 289 the
        // fifth wraps. Heights follow in the same way: two rows are 20 + 10 + 20 = 50, three are
        // 80 and five are 140. A chip wider than the layout still gets a row of its own.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<int>("height");
        QTest::newRow("all on one row") << 400 << 5 << 20;
        QTest::newRow("exactly five") << 290 << 5 << 20;
        QTest::newRow("one short of five") << 289 << 4 << 50;
        QTest::newRow("two per row") << 110 << 2 << 80;
        QTest::newRow("narrower than a chip") << 30 << 1 << 140;
    }

    // The host is never shown: the layout is asked for its height and given its rectangle
    // directly, so no event loop is involved.
    void flowWrapsAtTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QFETCH(int, height);
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 10);
        std::vector<QWidget *> chips;
        for (int i = 0; i < 5; ++i) {
            chips.push_back(new Box(QSize(50, 20)));
            flow->addWidget(chips.back());
        }
        QCOMPARE(flow->heightForWidth(width), height);
        flow->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < 5; ++i) {
            const QRect cell = chips[size_t(i)]->geometry();
            // Rows start 30 px apart, 20 for the chip and 10 for the gap, and columns 60 px apart.
            // At 110 px chip 3 is in row 1, column 1, so its top is 30 and its left 60.
            QCOMPARE(cell.top(), (i / perRow) * 30);
            QCOMPARE(cell.left(), width < 50 ? 0 : (i % perRow) * 60);
        }
        // Hidden chips take no place.
        chips[0]->hide();
        chips[1]->hide();
        // The three chips left need 3 * 50 + 2 * 10 = 170 px, just one row. If the hidden ones
        // still counted, or left their gaps behind, this would wrap.
        QCOMPARE(flow->heightForWidth(170), 20);
    }

    void flowCentresRowsAndGrowsItsParent()
    {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto *chipsHost = new QWidget;
        auto *flow = new FlowLayout(chipsHost, 10, 10);
        flow->setCentred(true);
        for (int i = 0; i < 3; ++i)
            flow->addWidget(new Box(QSize(50, 20)));
        column->addWidget(chipsHost);
        // The stretch takes the spare height. Without it the column would pull the chips' host to
        // the full 300 px and its height would say nothing about the flow.
        column->addStretch();
        host.resize(120, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Two rows at 120: the second's single chip stands in the middle.
        QCOMPARE(chipsHost->height(), 50);
        // Two chips with their gap take 110 of the 120 px, so the row starts at 10 / 2 = 5. The
        // third chip is alone, and (120 - 50) / 2 = 35.
        QCOMPARE(flow->itemAt(0)->geometry().left(), 5);
        QCOMPARE(flow->itemAt(2)->geometry().left(), 35);
        host.resize(400, 300);
        // The three chips need 170 px and now fit on one row. The new height comes with a later
        // layout pass, hence the retry.
        QTRY_COMPARE(chipsHost->height(), 20);
    }

    void segmentedControlByMouseKeyboardAndReader()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new LinkButton(QStringLiteral("before"), style::plainTextButtonStyle);
        auto *control = new SegmentedControl;
        control->setAccessibleName(QStringLiteral("Filter"));
        control->setSegments({QStringLiteral("All"), QStringLiteral("Created"), QStringLiteral("Joined")});
        layout->addWidget(before);
        layout->addWidget(control);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy chosen(control, &SegmentedControl::activated);
        QCOMPARE(control->currentIndex(), 0);

        // One Tab stop, on the chosen segment.
        before->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control->segment(0));
        // Arrow keys move the choice and the focus together, so each further key goes to the
        // segment that has just been chosen.
        QTest::keyClick(control->segment(0), Qt::Key_Right);
        QCOMPARE(control->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), control->segment(1));
        QTest::keyClick(control->segment(1), Qt::Key_End);
        QTest::keyClick(control->segment(2), Qt::Key_Right); // the end stays the end
        QCOMPARE(control->currentIndex(), 2);
        QTest::keyClick(control->segment(2), Qt::Key_Home);
        // Right, End and Home each activated a segment. The Right pressed on the last segment
        // changed nothing and must not be counted.
        QCOMPARE(chosen.count(), 3);
        QCOMPARE(chosen.last().first().toInt(), 0);
        QTest::mouseClick(control->segment(1), Qt::LeftButton);
        QCOMPARE(chosen.last().first().toInt(), 1);
        QVERIFY(control->segment(1)->isChecked() && !control->segment(0)->isChecked());

        // The state coming back shows the choice without a new activation.
        control->setCurrentIndex(2);
        // Still the three keys and the one click: setting the index from code emits nothing, so
        // state fed back into the control cannot start a loop.
        QCOMPARE(chosen.count(), 4);
        QVERIFY(control->segment(2)->isChecked());
        // The Tab stop moves with the choice. The chosen segment takes focus by Tab, the others
        // only by click, which keeps the whole control at one stop.
        QCOMPARE(control->segment(2)->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(control->segment(1)->focusPolicy(), Qt::ClickFocus);

        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(control);
        QVERIFY(group);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Filter"));
        QCOMPARE(group->childCount(), 3);
        QAccessibleInterface *joined = group->child(2);
        QCOMPARE(joined->text(QAccessible::Name), QStringLiteral("Joined"));
        QVERIFY(joined->state().checkable && joined->state().checked);
        // Checked state has to follow the choice away from a segment too; segment 0 was chosen
        // earlier.
        QVERIFY(!group->child(0)->state().checked);

        // New labels in place keep the choice.
        control->setSegmentText(0, QStringLiteral("Todas"));
        QCOMPARE(accessibleName(control->segment(0)), QStringLiteral("Todas"));
        QCOMPARE(control->currentIndex(), 2);
    }

    void expandableTextShowsMoreAndLess()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *text = new ExpandableText(kLongText);
        QFont font = text->font();
        // A fixed pixel size, and the same font object is used for the line height below, so the
        // expected heights hold whatever the default font is.
        font.setPixelSize(14);
        text->setTextFont(font);
        text->setLineLimit(2);
        layout->addWidget(text);
        layout->addStretch();
        window.resize(220, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const int line = QFontMetrics(font).lineSpacing();
        LinkButton *link = text->link();
        QVERIFY(text->overflows());
        QVERIFY(link->isVisible());
        QCOMPARE(link->text(), QStringLiteral("Show more"));
        const int collapsed = text->heightForWidth(text->width());
        // Exactly two lines of text plus the link, with no gap between them.
        QCOMPARE(collapsed, 2 * line + link->sizeHint().height());

        // By keyboard: the link takes Tab focus, Enter expands.
        link->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link, Qt::Key_Return);
        QVERIFY(text->isExpanded());
        QCOMPARE(link->text(), QStringLiteral("Show less"));
        const int expanded = text->heightForWidth(text->width());
        // The link counts in both heights, so the difference is text alone: more than one line
        // beyond the limit of two.
        QVERIFY(expanded > collapsed + line);
        QTest::keyClick(link, Qt::Key_Space);
        QVERIFY(!text->isExpanded());

        // Wide enough for the whole text: no link, the text's own height.
        window.resize(5000, 600);
        // The link goes once the new width has been laid out, so this waits for it.
        QTRY_VERIFY(!link->isVisible());
        QVERIFY(!text->overflows());
        QVERIFY(text->heightForWidth(5000) <= 2 * line);

        // The reader gets the whole text, the link by its catalog name, in the language.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(text);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QCOMPARE(face->text(QAccessible::Name), kLongText);
        // Narrow again so that the text overflows and the link is back in use before the language
        // changes.
        window.resize(220, 600);
        QCoro::waitFor(LanguageSettings::instance().setLanguage(AppLocale::es, false));
        // The existing link takes the new language; the widget is not built again.
        QTRY_COMPARE(accessibleName(link), QStringLiteral("Mostrar más"));
        text->setLinkPrefixes(QStringLiteral("↓ "), QStringLiteral("↑ "));
        QCOMPARE(link->text(), QStringLiteral("↓ Mostrar más"));
    }

    // A huge text collapsed lays out its first lines only, and its measure stays cheap.
    void expandableTextCollapsedMeasuresTheLimitOnly()
    {
        // Over 400,000 characters. The exact height below shows that the limit holds at this size,
        // and the expanded height that the rest of the text is still there.
        ExpandableText text(kLongText.repeated(2000));
        text.setLineLimit(6);
        const int line = QFontMetrics(text.font()).lineSpacing();
        QCOMPARE(text.heightForWidth(300), 6 * line + text.link()->sizeHint().height());
        text.setExpanded(true);
        QVERIFY(text.heightForWidth(300) > 1000 * line);
        // Newlines end lines.
        ExpandableText lines(QStringLiteral("one\ntwo\nthree"));
        lines.setLineLimit(5);
        // Three lines stay under the limit of five, so there is no link and its height is not
        // added.
        QCOMPARE(lines.heightForWidth(400), 3 * QFontMetrics(lines.font()).lineSpacing());
    }

    void shareCopiesAndSaysSo()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        ShareService share;
        share.share(&window, QStringLiteral("🎮 Let's play Quake \n⚡️ Join now here: https://x/match/1"),
                    QStringLiteral("⚡️ Share this match!"));
        // The clipboard has to hold the message unchanged, with its line break and emoji.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("🎮 Let's play Quake \n⚡️ Join now here: https://x/match/1"));
        // Toasts are found through the overlay host of the window that was passed to share().
        const QList<Toast *> toasts = OverlayHost::of(&window).toasts();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->title(), QStringLiteral("Message copied"));
        QCOMPARE(toasts[0]->kind(), ToastKind::success);
    }

    // F5 and the button refresh once at a time; after the end the next trigger runs again.
    void refreshByKeyAndButtonOneAtATime()
    {
        QWidget page;
        auto gate = std::make_shared<ManualGate>();
        int runs = 0;
        // Captures the gate variable by reference, so each run waits on the gate the variable
        // holds when that run starts.
        auto *trigger = new RefreshTrigger(&page, [&] { return waitForGate(gate, &runs); });
        auto *layout = new QVBoxLayout(&page);
        IconButton *button = trigger->makeButton(QStringLiteral("Refresh"), Qt::cyan);
        layout->addWidget(button);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));

        QTest::keyClick(&page, Qt::Key_F5);
        QCOMPARE(runs, 1);
        QVERIFY(trigger->isRefreshing());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(&page, Qt::Key_F5);
        // The click and the second F5 came during the first run. They are dropped, not queued: the
        // count is still 1 here, and after the release only a new trigger raises it to 2.
        QCOMPARE(runs, 1);
        gate->release();
        // Checked without waiting: releasing the gate resumes the coroutine and ends the refresh
        // before release() returns.
        QVERIFY(!trigger->isRefreshing());
        gate = std::make_shared<ManualGate>();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        gate->release();

        QCOMPARE(accessibleName(button), QStringLiteral("Refresh"));
        QCOMPARE(button->toolTip(), QStringLiteral("Refresh"));
        button->setFocus();
        // The third way in, Space on the focused button. It works only because the second run has
        // ended.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(runs, 3);
        gate->release();

        // A refresh that ends at once, and one that fails, both leave it ready again.
        int quick = 0;
        // Both triggers are declared after the page and so are destroyed before it. The two calls
        // in a row both count, as each run is over when trigger() returns.
        RefreshTrigger atOnce(&page, RefreshTrigger::atOnce([&quick] { ++quick; }));
        atOnce.trigger();
        atOnce.trigger();
        QCOMPARE(quick, 2);
        RefreshTrigger failing(&page, RefreshTrigger::atOnce([] { throw std::runtime_error("offline"); }));
        // The exception must not leave trigger(), and the running state has to be cleared all the
        // same, or one failure would block every later refresh.
        failing.trigger();
        QVERIFY(!failing.isRefreshing());
    }
};

QTEST_MAIN(TestSharedWidgets)
#include "test_shared_widgets.moc"
