/*
 * Works a DropdownFormField by keyboard and mouse and checks its value, its text, its errors and
 * the change signals it sends. build() makes a window with one form and one field of three items,
 * with or without an initial choice, and cleanup() destroys it after the test. While the menu is
 * open, keys and clicks go to the menu and move a highlight; the field's value changes when a row
 * is chosen. On the closed field the arrow keys change the value directly.
 */
#include "components/animation/entry_fade.h"
#include "components/forms/app_form.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/dropdown_menu.h"
#include "components/style/app_theme.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The suffix stands in for a translation: the texts change while the values 0 to 2 and the icons
// stay. The last item has no icon, so a row without one is covered too.
QList<DropdownItem> availability(const QString &suffix = {})
{
    return {{0, QStringLiteral("Whatever, i want to play") + suffix, AppIcon::checkCircle},
            {1, QStringLiteral("Only my hommies") + suffix, AppIcon::accountCircle},
            {2, QStringLiteral("Please, let me alone") + suffix, std::nullopt}};
}

} // namespace

class TestDropdownFormField : public QObject
{
    Q_OBJECT

private:
    // Owns the widgets of the current test; the field hangs under it through the layout and is
    // gone after cleanup().
    std::unique_ptr<QWidget> m_window;
    AppForm *m_form = nullptr;
    DropdownFormField *m_field = nullptr;

    void build(const QVariant &initial)
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_form = new AppForm(m_window.get());
        m_field = new DropdownFormField(QStringLiteral("availability"), m_form);
        m_field->setLabel(QStringLiteral("Accept invitations from:"));
        m_field->setPrefixIcon(AppIcon::personOutline);
        m_field->setItems(availability());
        m_field->setValidator(validation::requiredChoiceRule(QStringLiteral("You must select an option")));
        // An invalid QVariant means no initial choice. The test is isValid() and not the value
        // itself, because 0 is a real choice.
        if (initial.isValid())
            m_field->setInitialValue(initial);
        layout->addWidget(m_field);
        m_window->resize(420, 200);
        m_window->show();
        m_window->activateWindow();
        // The window must be active before the field can take the keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_field->setFocus(Qt::TabFocusReason);
    }

private slots:
    void initTestCase()
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
    }

    void cleanup() { m_window.reset(); }

    void keyboardOpensChoosesAndEscapes()
    {
        build(0);
        QSignalSpy changed(m_field, &DropdownFormField::changed);
        QTest::keyClick(m_field, Qt::Key_Space);
        QVERIFY(m_field->menuOpen());
        // The menu opens with the current choice highlighted, here row 0. Of the three Down keys
        // that follow, two move to rows 1 and 2 and the third has no effect.
        QCOMPARE(m_field->menu()->highlighted(), 0);
        QTest::keyClick(m_field->menu(), Qt::Key_Down);
        QTest::keyClick(m_field->menu(), Qt::Key_Down);
        QTest::keyClick(m_field->menu(), Qt::Key_Down); // stops at the last row
        QCOMPARE(m_field->menu()->highlighted(), 2);
        QTest::keyClick(m_field->menu(), Qt::Key_Return);
        QVERIFY(!m_field->menuOpen());
        QCOMPARE(m_field->value(), QVariant(2));
        QCOMPARE(m_field->currentText(), QStringLiteral("Please, let me alone"));
        // Moving the highlight sends nothing; the single signal comes from Return.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0), QVariant(2));
        QCOMPARE(m_form->values().value(QStringLiteral("availability")), QVariant(2));

        // Escape leaves the choice as it was.
        QTest::keyClick(m_field, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(m_field->menuOpen());
        QCOMPARE(m_field->menu()->highlighted(), 2);
        // Home takes the highlight to row 0, so Escape has a move to throw away, and a value of 2
        // afterwards shows that it did.
        QTest::keyClick(m_field->menu(), Qt::Key_Home);
        QTest::keyClick(m_field->menu(), Qt::Key_Escape);
        QVERIFY(!m_field->menuOpen());
        QCOMPARE(m_field->value(), QVariant(2));
        QCOMPARE(changed.count(), 1);

        // Up and Down on the closed field step through the choices.
        QTest::keyClick(m_field, Qt::Key_Up);
        QCOMPARE(m_field->value(), QVariant(1));
        QTest::keyClick(m_field, Qt::Key_Up);
        QTest::keyClick(m_field, Qt::Key_Up);
        QCOMPARE(m_field->value(), QVariant(0));
        // One signal came from the menu and two from the steps 2 to 1 and 1 to 0. The last Up
        // finds the field on its first choice and sends nothing.
        QCOMPARE(changed.count(), 3);
    }

    void mouseChoosesARow()
    {
        build(0);
        QTest::mouseClick(m_field, Qt::LeftButton, {}, QPoint(40, 30));
        QVERIFY(m_field->menuOpen());
        DropdownMenu *menu = m_field->menu();
        QCOMPARE(menu->width(), m_field->width() - 1);
        // The point comes from the menu's own layout, so the test does not depend on the height of
        // a row.
        const QPoint row = menu->rowRect(1).center();
        QTest::mouseMove(menu, row);
        QTest::mouseClick(menu, Qt::LeftButton, {}, row);
        QVERIFY(!m_field->menuOpen());
        QCOMPARE(m_field->value(), QVariant(1));
    }

    void validationResetAndNewTexts()
    {
        // Without an initial choice the required rule has something to reject.
        build(QVariant());
        QCOMPARE(m_field->value(), QVariant());
        // Measured before any error shows; the field has to grow for the message and be back at
        // this height after reset().
        const int plain = m_field->sizeHint().height();
        QVERIFY(!m_form->validate());
        QCOMPARE(m_field->errorText(), QStringLiteral("You must select an option"));
        QVERIFY(m_field->sizeHint().height() > plain);

        QTest::keyClick(m_field, Qt::Key_Return);
        // End goes straight to the last row, and Space chooses it as Return does. The valid choice
        // clears the error before validate() is called again.
        QTest::keyClick(m_field->menu(), Qt::Key_End);
        QTest::keyClick(m_field->menu(), Qt::Key_Space);
        QCOMPARE(m_field->value(), QVariant(2));
        QCOMPARE(m_field->errorText(), QString());
        QVERIFY(m_form->validate());

        // New texts for the same values (a language change) keep the choice.
        m_field->setItems(availability(QStringLiteral(" (es)")));
        // The choice is kept by value, so 2 is still chosen while its text now comes from the new
        // items.
        QCOMPARE(m_field->value(), QVariant(2));
        QCOMPARE(m_field->currentText(), QStringLiteral("Please, let me alone (es)"));

        // reset() goes back to the initial value, which is none here. The field breaks the rule
        // again, but no error shows until the next validation.
        m_form->reset();
        QCOMPARE(m_field->value(), QVariant());
        QCOMPARE(m_field->errorText(), QString());
        QCOMPARE(m_field->sizeHint().height(), plain);
    }

    void disabledFieldStaysClosed()
    {
        // Starts from a choice, so that the final comparison would show a click that changed it.
        build(1);
        m_field->setEnabled(false);
        QTest::mouseClick(m_field, Qt::LeftButton, {}, QPoint(40, 30));
        QVERIFY(!m_field->menuOpen());
        QCOMPARE(m_field->value(), QVariant(1));
    }
};

QTEST_MAIN(TestDropdownFormField)
#include "test_dropdown_form_field.moc"
