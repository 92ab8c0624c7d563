/*
 * Puts the kit's widgets into a real, active window and compares what Qt's accessibility layer
 * reports for them with the expected role, name, value, state and actions. Every test starts with
 * a fresh window holding one column layout, fills it through a small helper, and leaves the window
 * to delete its children afterwards. A table of widgets and expected answers drives the largest
 * test. The others act on the widgets: the drop-down opens through its accessibility action, a
 * toast and a dialog are raised over the window, and keys are sent to focused buttons.
 */
#include "components/accessibility/kit_accessibility.h"
#include "components/animation/entry_fade.h"
#include "components/buttons/bordered_button.h"
#include "components/buttons/icon_button.h"
#include "components/buttons/link_button.h"
#include "components/buttons/submit_button.h"
#include "components/feedback/feedback.h"
#include "components/feedback/modal_barrier.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/toast.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/form_text_input.h"
#include "components/media/image_drop_zone.h"
#include "components/navigation/side_nav_item.h"
#include "components/platforms/platform_chip.h"
#include "components/style/app_theme.h"
#include "components/text/animated_title.h"
#include "components/text/plain_text.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// One row of the table in rolesNamesValuesAndActions. Role and name are compared for every row,
// while an empty value or action list means that part is not checked, so such a row does not prove
// the widget has none.
struct Expected {
    QAccessible::Role role;
    QString name;
    QString value; // checked only when not empty
    QStringList actions; // each must be offered
};

// Hexadecimal, without a prefix, to match how Qt's header writes the values of QAccessible::Role;
// used only in the failure message.
QString roleName(QAccessible::Role role)
{
    return QString::number(int(role), 16);
}

} // namespace

// What a screen reader reads of each widget of the kit, and that Enter works
// like Space on every kit button.
class TestKitAccessibility : public QObject
{
    Q_OBJECT

private:
    // Owns everything a test adds: the layout and the widgets are its children and die with it in
    // cleanup.
    std::unique_ptr<QWidget> m_window;
    // Belongs to m_window, so it dangles between cleanup and the next init and must not be deleted
    // here.
    QVBoxLayout *m_column = nullptr;

    // Hands the widget to the window and returns it with its own type, so a test can create and
    // keep it in one line. The caller must not delete it.
    template<typename W>
    W *add(W *widget)
    {
        m_column->addWidget(widget);
        // The window is already visible, and a child added to a visible parent does not appear at
        // once by itself.
        widget->show();
        return widget;
    }

private slots:
    void initTestCase()
    {
        // Runs once before the first test, so both settings are in place before any widget is
        // created.
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
    }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_column = new QVBoxLayout(m_window.get());
        m_window->resize(700, 900);
        m_window->show();
        m_window->activateWindow();
        // Keyboard focus needs an active window: without it hasFocus() in the button test would be
        // false. A failure here makes Qt Test skip the test function that was about to run.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Deleting the window takes the test's widgets with it, so no focus, toast or dialog is
    // carried into the next test.
    void cleanup() { m_window.reset(); }

    void rolesNamesValuesAndActions()
    {
        auto *text = add(new PlainText(QStringLiteral("Some words")));
        // Marked before it shows, as the pages do: a screen reader keeps the first role it read.
        auto *heading = new PlainText(QStringLiteral("Section"));
        markAsHeading(heading);
        add(heading);
        auto *title = add(new AnimatedTitle(QStringLiteral("Sign Up!")));
        auto *dropdown = add(new DropdownFormField(QStringLiteral("type")));
        dropdown->setLabel(QStringLiteral("Select report type"));
        dropdown->setItems({{1, QStringLiteral("App bug"), std::nullopt}, {2, QStringLiteral("Other"), std::nullopt}});
        // The argument is an item's id, not its position: 2 picks "Other", the text the table
        // below expects as the value. By position, counted from zero, 2 would lie past the last
        // item.
        dropdown->setInitialValue(2);
        auto *submit = add(new SubmitButton(QStringLiteral("Next")));
        submit->setOnPressed([] {});
        auto *bordered = add(new BorderedButton(QStringLiteral("Reload")));
        bordered->setOnPressed([] {});
        auto *link = add(new LinkButton(QStringLiteral("Login"), style::welcomeLoginButtonStyle));
        auto *icon = add(new IconButton(AppIcon::arrowBack));
        icon->setDescription(QStringLiteral("Back"));
        auto *nav = add(new SideNavItem(AppIcon::home, QStringLiteral("Home"), QStringLiteral("/home-user")));
        auto *zone = add(new ImageDropZone);
        zone->setTexts(QStringLiteral("Select file"), QStringLiteral("Click to change"));
        PlatformDescriptor ps5;
        ps5.id = 187;
        ps5.name = QStringLiteral("PS5");
        // Read back at the end of this test as the checked state of the chip's accessibility
        // interface.
        ps5.selected = true;
        auto *chip = add(new PlatformChip(ps5, 0xFF2196F3));
        auto *input = add(new FormTextInput(QStringLiteral("password"), nullptr));
        input->setLabel(QStringLiteral("Password"));
        input->setPassword(true);
        // Found by object name inside the input. If there were no such child this would be null,
        // no interface would be found for it, and QVERIFY(face) would end the test before the
        // pointer is used.
        auto *eye = input->findChild<IconButton *>(QStringLiteral("password_visibility"));

        const QStringList press{QAccessibleActionInterface::pressAction()};
        // clang-format off
        const std::vector<std::pair<QWidget *, Expected>> cases{
            {text, {QAccessible::StaticText, "Some words", {}, {}}},
            {heading, {QAccessible::Heading, "Section", {}, {}}},
            {title, {QAccessible::Heading, "Sign Up!", {}, {}}},
            {dropdown, {QAccessible::ComboBox, "Select report type", "Other",
                        {QAccessibleActionInterface::showMenuAction()}}},
            {submit, {QAccessible::Button, "Next", {}, press}},
            {bordered, {QAccessible::Button, "Reload", {}, press}},
            {link, {QAccessible::Button, "Login", {}, press}},
            {icon, {QAccessible::Button, "Back", {}, press}},
            {nav, {QAccessible::Button, "Home", {}, press}},
            {zone, {QAccessible::Button, "Select file", {}, press}},
            {chip, {QAccessible::CheckBox, "PS5", {}, {QAccessibleActionInterface::toggleAction()}}},
            {input->lineEdit(), {QAccessible::EditableText, "Password", {}, {}}},
            {eye, {QAccessible::Button, "Show password", {}, press}},
        };
        // clang-format on
        for (const auto &[widget, expected] : cases) {
            // Qt owns and caches the interface, so it is not deleted here.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face);
            // All rows share the checks below, so a failure message needs the class and object
            // name to tell which widget it is about.
            const QByteArray what = widget->metaObject()->className() + QByteArray(" ") + widget->objectName().toUtf8();
            QVERIFY2(face->role() == expected.role,
                     what + " role " + roleName(face->role()).toUtf8() + " not " + roleName(expected.role).toUtf8());
            QVERIFY2(face->text(QAccessible::Name) == expected.name,
                     what + " named " + face->text(QAccessible::Name).toUtf8());
            // Only the drop-down's row gives a value.
            if (!expected.value.isEmpty())
                QCOMPARE(face->text(QAccessible::Value), expected.value);
            for (const QString &action : expected.actions) {
                QAccessibleActionInterface *actions = face->actionInterface();
                // An interface without actions may return null here, hence the test before
                // actionNames() is called. Further actions beyond the expected one are accepted.
                QVERIFY2(actions && actions->actionNames().contains(action), what + " lacks " + action.toUtf8());
            }
        }
        // States are not part of Expected, so the two that matter here are checked apart from the
        // table.
        QVERIFY(QAccessible::queryAccessibleInterface(chip)->state().checked);
        QVERIFY(QAccessible::queryAccessibleInterface(dropdown)->state().hasPopup);
    }

    void theDropDownOpensThroughItsAction()
    {
        auto *dropdown = add(new DropdownFormField(QStringLiteral("type")));
        dropdown->setLabel(QStringLiteral("Select report type"));
        dropdown->setItems({{1, QStringLiteral("App bug"), std::nullopt}, {2, QStringLiteral("Other"), std::nullopt}});
        dropdown->setInitialValue(1);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(dropdown);
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("App bug"));
        // The same call an assistive tool makes, with no mouse or key involved. The menu may open
        // after doAction returns, so the next line keeps running the event loop until it does.
        face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(dropdown->menuOpen());
        // The interface was fetched before the menu opened, so this also shows that it reports the
        // current state and not the one it was created with.
        QVERIFY(face->state().expanded);
    }

    void toastsAreAlertsAndDialogsDialogs()
    {
        Toast *toast = OverlayHost::of(m_window.get()).showToast(QStringLiteral("Report created"), ToastKind::success);
        QAccessibleInterface *toastFace = QAccessible::queryAccessibleInterface(toast);
        QCOMPARE(toastFace->role(), QAccessible::AlertMessage);
        showErrorDialog(m_window.get(), QStringLiteral("Username in use"));
        const QList<ModalBarrier *> modals = OverlayHost::of(m_window.get()).modals();
        // The toast raised above must not be counted among the modals, and this makes first()
        // below valid.
        QCOMPARE(modals.size(), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(modals.first())->role(), QAccessible::Dialog);
    }

    void enterAndSpaceActivateEveryKitButton()
    {
        auto *submit = add(new SubmitButton(QStringLiteral("Next")));
        int submitted = 0;
        // Counts how often the handler runs, which is compared with the clicks after the loop.
        submit->setOnPressed([&submitted] { ++submitted; });
        auto *bordered = add(new BorderedButton(QStringLiteral("Reload")));
        bordered->setOnPressed([] {});
        auto *link = add(new LinkButton(QStringLiteral("Login"), style::welcomeLoginButtonStyle));
        auto *icon = add(new IconButton(AppIcon::arrowBack));
        auto *nav = add(new SideNavItem(AppIcon::home, QStringLiteral("Home"), QStringLiteral("/home-user")));
        auto *zone = add(new ImageDropZone);
        for (QAbstractButton *button :
             std::initializer_list<QAbstractButton *>{submit, bordered, link, icon, nav, zone}) {
            // A new spy for each button, so the count starts from zero every round.
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            button->setFocus(Qt::TabFocusReason);
            QVERIFY2(button->hasFocus(), button->metaObject()->className());
            QTest::keyClick(button, Qt::Key_Return);
            // The Enter key of the number pad always arrives with KeypadModifier. It must still
            // count as a plain Enter, unlike the Shift+Return sent further down.
            QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(button, Qt::Key_Space);
            // One click each for Return, keypad Enter and Space.
            QVERIFY2(clicks.size() == 3,
                     button->metaObject()->className() + QByteArray(" clicked ") + QByteArray::number(clicks.size())
                         + " times");
            // A modified Enter is left to whoever has it.
            QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
            QCOMPARE(clicks.size(), 3);
        }
        // The handler ran once for each of the three clicks, and Shift+Return did not reach it by
        // another way.
        QCOMPARE(submitted, 3);
        // A disabled button stays quiet.
        submit->setEnabled(false);
        QSignalSpy none(submit, &QAbstractButton::clicked);
        QTest::keyClick(submit, Qt::Key_Return);
        QCOMPARE(none.size(), 0);
    }
};

// Creates the QApplication that initTestCase needs through qApp. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestKitAccessibility)
#include "test_kit_accessibility.moc"
