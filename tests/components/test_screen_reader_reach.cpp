/*
 * Walks Qt's accessibility tree the way a reader does, asking its nodes for role, name, state and
 * actions, and checks that the widgets behind them react. Each test puts its widgets into the
 * window that init() made, shows it with showWindow() and looks nodes up with accessible();
 * cleanup() deletes the window together with its children. The list test brings its own row type,
 * model and delegate, and the named hit areas that the delegate lays out come back as children of
 * the row nodes. Fades are made instant and the theme is applied once, before the first window
 * exists.
 */
#include "blocs/matches/match_duration_cubit.h"
#include "components/accessibility/kit_accessibility.h"
#include "components/animation/entry_fade.h"
#include "components/feedback/confirm_dialog.h"
#include "components/forms/date_field.h"
#include "components/forms/duration_dropdown.h"
#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_list_view.h"
#include "components/lists/keyed_row_delegate.h"
#include "components/navigation/side_nav_item.h"
#include "components/style/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

struct Player {
    QString id;
    QString name;
    // Compares both fields, so a player with the same id and a new name counts as a different
    // value.
    bool operator==(const Player &) const = default;
};

// Keeps identity and spoken text apart: the id is the key, the name is what the row's node is
// called. The list test relies on the two differing, as it finds a row by "Bob" and expects "p2"
// from the signal.
struct Players {
    static QString key(const Player &row) { return row.id; }
    static QString accessibleText(const Player &row) { return row.name; }
};

using PlayerModel = KeyedListModel<Player, Players>;

// A row with two painted buttons at its end, and an unnamed area over its text (a link the
// text shows, which is no control of its own).
class PlayerDelegate : public KeyedRowDelegate<PlayerModel, RowLayout>
{
public:
    // The id of a pressed area comes back as the second argument of hitAreaClicked, so the ids
    // within a row must differ.
    static constexpr int kText = 1;
    static constexpr int kBlock = 2;
    static constexpr int kMore = 3;
    using KeyedRowDelegate::KeyedRowDelegate;

protected:
    // The buttons hang from the right edge, so they move with the width. At a width of 300 the
    // first covers x 220 to 251 and the second 260 to 291, which leaves 8 px between them and 8 px
    // at the end. Only the last two areas get a name, the fourth value, and it is the name that
    // turns an area into a button node.
    RowLayout layOutRow(const Player &row, int width, const QStyleOptionViewItem &) const override
    {
        RowLayout layout;
        layout.size = QSize(width, 40);
        layout.hitAreas.push_back({kText, QRect(0, 0, 100, 40), row.id});
        layout.hitAreas.push_back({kBlock, QRect(width - 80, 4, 32, 32), row.id, QStringLiteral("Block user")});
        layout.hitAreas.push_back({kMore, QRect(width - 40, 4, 32, 32), row.id, QStringLiteral("More")});
        return layout;
    }
    // Nothing is drawn because the test reads hit areas and nodes, not pixels.
    void paintRow(QPainter *, const QStyleOptionViewItem &, const Player &, const RowLayout &) const override {}
};

// The interface belongs to Qt's accessibility cache, so callers must not delete it.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Names of the direct children in order, not of deeper nodes. A null node gives an empty list,
// which then fails the comparison instead of crashing.
QStringList namesOf(QAccessibleInterface *node)
{
    QStringList names;
    for (int i = 0; node && i < node->childCount(); ++i)
        names << node->child(i)->text(QAccessible::Name);
    return names;
}

} // namespace

// What a screen reader reaches beyond the plain widgets: the pop-ups under the application,
// the buttons painted inside list rows, the page the side bar is on, a dialog's default
// button and a box without a label.
class TestScreenReaderReach : public QObject
{
    Q_OBJECT

private:
    // Owns every widget a test adds to it, which is why the tests create them with new and never
    // delete them.
    std::unique_ptr<QWidget> m_window;

    // Waits for the window to be active, not just visible: keyboard focus and the focused state
    // depend on it.
    void showWindow()
    {
        m_window->resize(600, 500);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private slots:
    void initTestCase()
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
    }

    // A new window for each test, so no focus or child is left over from the one before.
    void init() { m_window = std::make_unique<QWidget>(); }
    void cleanup() { m_window.reset(); }

    // Qt leaves pop-up windows out of the application's children: a reader walking down from
    // the application would never find an open date picker.
    void anOpenPopupIsAChildOfTheApplication()
    {
        auto *column = new QVBoxLayout(m_window.get());
        auto *date = new DateField(QStringLiteral("date"), nullptr, m_window.get());
        // The open picker is recognised by this text, which popupShown below compares with the
        // node's name.
        date->setHint(QStringLiteral("Date (optional)"));
        column->addWidget(date);
        showWindow();
        QAccessibleInterface *app = accessible(qApp);
        QVERIFY(app);
        QCOMPARE(app->role(), QAccessible::Application);
        // Goes through the children anew at each call, since pop-ups come and go while the
        // application's node stays the same.
        const auto popupShown = [app] {
            for (int i = 0; i < app->childCount(); ++i) {
                QAccessibleInterface *child = app->child(i);
                if (child && child->role() == QAccessible::Dialog
                    && child->text(QAccessible::Name) == u"Date (optional)")
                    return true;
            }
            return false;
        };
        // Checked before opening, so that finding the picker later proves that opening it added
        // the node.
        QVERIFY(!popupShown());
        // A box that opens its picker, as a reader's press does.
        QCOMPARE(accessible(date)->role(), QAccessible::ComboBox);
        QVERIFY(accessible(date)->state().hasPopup);
        accessible(date)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(date->pickerOpen());
        QVERIFY(popupShown());
        QAccessibleInterface *picker = nullptr;
        // The role is enough here, as this picker is the only dialog the test opens.
        for (int i = 0; i < app->childCount(); ++i) {
            if (app->child(i)->role() == QAccessible::Dialog)
                picker = app->child(i);
        }
        QVERIFY(picker);
        // Both directions are checked: a reader goes down by child index and back up by parent,
        // and the two have to agree.
        QCOMPARE(picker->parent(), app);
        QVERIFY(app->indexOfChild(picker) >= 0);
        // Sent to whatever has the focus, so the test need not know which part of the picker that
        // is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!date->pickerOpen());
        QVERIFY(!popupShown());
    }

    // Each named hit area of a row is a button under the row: Tab reaches it, Enter and a
    // reader's press act on it, and the unnamed one stays part of the row.
    void paintedButtonsAreReachable()
    {
        PlayerModel model;
        model.setRows({{QStringLiteral("p1"), QStringLiteral("Ann")}, {QStringLiteral("p2"), QStringLiteral("Bob")}});
        auto *column = new QVBoxLayout(m_window.get());
        // Qt's default Tab order is the order of creation, so the button before, the list and the
        // button after must be created in this sequence for the keyboard steps below.
        auto *before = new QPushButton(QStringLiteral("Before"), m_window.get());
        auto *view = new KeyedListView(m_window.get());
        view->setModel(&model);
        view->setRowDelegate(new PlayerDelegate(&model, view));
        auto *after = new QPushButton(QStringLiteral("After"), m_window.get());
        column->addWidget(before);
        column->addWidget(view);
        column->addWidget(after);
        showWindow();
        QSignalSpy pressed(view, &KeyedListView::hitAreaClicked);
        QSignalSpy activated(view, &KeyedListView::rowActivated);

        QAccessibleInterface *list = accessible(view);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(namesOf(list), (QStringList{"Ann", "Bob"}));
        QAccessibleInterface *bob = list->child(1);
        QCOMPARE(bob->role(), QAccessible::ListItem);
        // The unnamed text area is left out, so node positions are not area ids: child 0 is
        // kBlock, which is 2, and child 1 is kMore, which is 3.
        QCOMPARE(namesOf(bob), (QStringList{"Block user", "More"}));
        QAccessibleInterface *block = bob->child(0);
        QCOMPARE(block->role(), QAccessible::Button);
        QCOMPARE(block->parent(), bob);
        QCOMPARE(bob->indexOfChild(block), 0);
        QCOMPARE(list->indexOfChild(bob), 1);
        // Both rectangles are in screen coordinates, so they can be compared directly.
        QVERIFY(bob->rect().contains(block->rect()));
        block->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).toString(), QStringLiteral("p2"));
        QCOMPARE(pressed.at(0).at(1).toInt(), PlayerDelegate::kBlock);

        // By keyboard: into the list, then the current row's buttons, then out.
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view);
        // Sets the row whose buttons the next Tab enters, so the test does not depend on which row
        // was current on arrival.
        view->setCurrentIndex(model.index(0));
        QCOMPARE(list->focusChild()->text(QAccessible::Name), QStringLiteral("Ann"));
        QTest::keyClick(view, Qt::Key_Tab);
        // The buttons are painted, not widgets: the view keeps the keyboard focus and tracks the
        // chosen button by number. A reader follows it from list to row to button through
        // focusChild().
        QCOMPARE(QApplication::focusWidget(), view);
        QCOMPARE(view->focusedButton(), 0);
        QCOMPARE(list->focusChild()->focusChild()->text(QAccessible::Name), QStringLiteral("Block user"));
        QVERIFY(list->focusChild()->focusChild()->state().focused);
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(view->focusedButton(), 1);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(1).at(1).toInt(), PlayerDelegate::kMore);
        // With a button focused, Return presses that button and must not activate the row as well.
        QCOMPARE(activated.size(), 0);
        QTest::keyClick(view, Qt::Key_Backtab);
        QCOMPARE(view->focusedButton(), 0);
        QTest::keyClick(view, Qt::Key_Backtab);
        // Going back from button 1 passes button 0 and ends at -1, no button focused. Return then
        // belongs to the row, hence the first activation below.
        QCOMPARE(view->focusedButton(), -1);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        // Three Tabs, because two of them stop at the row's buttons and the third leaves the list.
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);

        // A row that leaves the list takes its node with it.
        model.setRows({{QStringLiteral("p1"), QStringLiteral("Ann")}});
        QCOMPARE(namesOf(list), (QStringList{"Ann"}));
    }

    void theSideBarSaysWhichPageIsShown()
    {
        auto *column = new QVBoxLayout(m_window.get());
        auto *home = new SideNavItem(AppIcon::home, QStringLiteral("Home"), QStringLiteral("/home-user"));
        auto *matches = new SideNavItem(AppIcon::gamepad, QStringLiteral("Matches"), QStringLiteral("/matches"));
        column->addWidget(home);
        column->addWidget(matches);
        showWindow();
        // Every item is told the same location and decides for itself whether it is the page
        // shown. The second round goes the other way, to prove that an item also drops its
        // selection.
        for (SideNavItem *item : {home, matches})
            item->setCurrentLocation(QStringLiteral("/matches"));
        QVERIFY(!accessible(home)->state().selected);
        QVERIFY(accessible(matches)->state().selected);
        QCOMPARE(accessible(matches)->role(), QAccessible::Button);
        for (SideNavItem *item : {home, matches})
            item->setCurrentLocation(QStringLiteral("/home-user"));
        QVERIFY(accessible(home)->state().selected);
        QVERIFY(!accessible(matches)->state().selected);
    }

    // The question's answer is the default: it has the keyboard when the dialog opens, says it
    // is the default, and Enter gives it.
    void aConfirmationHasADefaultButton()
    {
        showWindow();
        auto *dialog = new ConfirmDialog(QStringLiteral("Disconnect"), QStringLiteral("Are you sure to disconnect?"),
                                         QStringLiteral("Cancel"), QStringLiteral("Disconnect"), m_window.get());
        QSignalSpy finished(dialog, &ModalBarrier::finished);
        // The dialog is a child of the window and gets its size by hand here, before it opens.
        dialog->resize(m_window->size());
        dialog->open();
        QCOMPARE(QApplication::focusWidget(), dialog->confirmButton());
        QVERIFY(accessible(dialog->confirmButton())->state().defaultButton);
        QVERIFY(!accessible(dialog->cancelButton())->state().defaultButton);
        // From anywhere on the card, Enter gives the default answer.
        dialog->setFocus(Qt::OtherFocusReason);
        // The focus was moved off the button first, so Return has to be handled by the dialog and
        // not by the button's own key handling.
        QTest::keyClick(dialog, Qt::Key_Return);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(ModalBarrier::accepted));
    }

    void theDurationBoxIsNamedByWhatItHolds()
    {
        // Shared by the box and the test: minutes set here must reach the box's name, and a choice
        // made in the box must show up in this state.
        auto duration = std::make_shared<MatchDurationCubit>();
        auto *column = new QVBoxLayout(m_window.get());
        auto *box = new DurationDropdown(duration, m_window.get());
        column->addWidget(box);
        showWindow();
        QCOMPARE(accessible(box)->role(), QAccessible::ComboBox);
        QCOMPARE(accessible(box)->text(QAccessible::Name), QStringLiteral("Duration: 30 minutes"));
        duration->setMinutes(45);
        QTRY_COMPARE(accessible(box)->text(QAccessible::Name), QStringLiteral("Duration: 45 minutes"));

        // Its open list is under the application, its painted choices pressable items.
        accessible(box)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(box->menuOpen());
        QAccessibleInterface *app = accessible(qApp);
        QAccessibleInterface *list = nullptr;
        // The open list is a pop-up and so not below the box's node; it is looked for under the
        // application by its role.
        for (int i = 0; i < app->childCount(); ++i) {
            if (app->child(i)->role() == QAccessible::List)
                list = app->child(i);
        }
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Duration: 45 minutes"));
        QCOMPARE(list->childCount(), 12);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("5 min"));
        QCOMPARE(list->child(0)->role(), QAccessible::ListItem);
        // Items go up in steps of five minutes: item 0 is 5, item 1 is 10, so item 8 is (8 + 1) *
        // 5 = 45, the value set above.
        QVERIFY(list->child(8)->state().selected);
        list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(duration->state().minutes, 10);
        QVERIFY(!box->menuOpen());
    }
};

QTEST_MAIN(TestScreenReaderReach)
#include "test_screen_reader_reach.moc"
