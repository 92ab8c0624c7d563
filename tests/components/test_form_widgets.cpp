/*
 * Operates the text inputs, the submit button and the search form with simulated keys and clicks,
 * then checks what they show and emit. initTestCase makes entry fades instant and applies the
 * theme once, before the tests build their widgets. Inputs are handed an AppForm when they are
 * made, and the form then validates, resets and collects them as a group. Tests that move the
 * focus between inputs put them in one window and wait until it is exposed.
 */
#include "components/animation/entry_fade.h"
#include "components/buttons/icon_button.h"
#include "components/buttons/submit_button.h"
#include "components/forms/app_form.h"
#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"
#include "components/style/app_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kRequired = QStringLiteral("required");

} // namespace

class TestFormWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
    }

    void passwordEyeFlipsTheEchoAndTheIcon()
    {
        AppForm form;
        FormTextInput input(QStringLiteral("password"), &form);
        input.setLabel(QStringLiteral("Password"));
        input.setPassword(true);
        input.resize(400, input.sizeHint().height());
        input.show();
        auto *eye = input.findChild<IconButton *>(QStringLiteral("password_visibility"));
        QVERIFY(eye);
        QVERIFY(input.obscured());
        QCOMPARE(input.lineEdit()->echoMode(), QLineEdit::Password);
        // The icon follows the echo mode: visibility while the text is hidden, visibilityOff while
        // it can be read. The second click must bring both back together.
        QCOMPARE(eye->icon(), AppIcon::visibility);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(input.lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->icon(), AppIcon::visibilityOff);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(input.lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->icon(), AppIcon::visibility);
        // The button shows an icon, so a screen reader depends on this name to announce it.
        QVERIFY(!eye->accessibleName().isEmpty());
    }

    void validationModes()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        AppForm form;
        // No mode is set here, so this input shows the default one, which checks while the user
        // types. The other input is switched to checking on focus loss.
        auto *typed = new FormTextInput(QStringLiteral("typed"), &form);
        typed->setValidator(validation::requiredRule(kRequired));
        auto *unfocus = new FormTextInput(QStringLiteral("unfocus"), &form);
        unfocus->setValidator(validation::minLengthRule(3, QStringLiteral("min")));
        unfocus->setAutovalidateMode(FormTextInput::AutovalidateMode::onUnfocus);
        layout->addWidget(typed);
        layout->addWidget(unfocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // On user interaction: a message as soon as the text is blank again.
        typed->lineEdit()->setFocus();
        QTest::keyClicks(typed->lineEdit(), QStringLiteral("a"));
        QCOMPARE(typed->errorText(), QString());
        QTest::keyClick(typed->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(typed->errorText(), kRequired);
        // Kept for the last check: the message takes up room, so the height must shrink again once
        // the reset removes it.
        const int withError = typed->sizeHint().height();

        // On focus loss: nothing while typing, the message when leaving.
        unfocus->lineEdit()->setFocus();
        QTest::keyClicks(unfocus->lineEdit(), QStringLiteral("ab"));
        // "ab" already breaks the minimum of 3 characters, yet no message may appear before the
        // focus leaves.
        QCOMPARE(unfocus->errorText(), QString());
        typed->lineEdit()->setFocus();
        QCOMPARE(unfocus->errorText(), QStringLiteral("min"));

        // Both inputs fail here: the first is empty and the second has two of the three characters
        // it needs.
        QVERIFY(!form.validate());
        // The values come in the order in which the inputs were created, and a failed validation
        // does not hold them back.
        QCOMPARE(form.orderedValues(), (QVariantList{QString(), QStringLiteral("ab")}));
        form.reset();
        QCOMPARE(typed->errorText(), QString());
        QCOMPARE(unfocus->text(), QString());
        QVERIFY(typed->sizeHint().height() < withError);
    }

    void enterMovesOnOrSubmits()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        AppForm form;
        auto *first = new FormTextInput(QStringLiteral("first"), &form);
        auto *second = new FormTextInput(QStringLiteral("second"), &form);
        second->setPassword(true);
        // With this action Enter emits submitted. The first input keeps its default action, so
        // there Enter moves the focus to the next input.
        second->setInputAction(FormTextInput::InputAction::done);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy submitted(second, &FormTextInput::submitted);
        first->lineEdit()->setFocus();
        QTest::keyClick(first->lineEdit(), Qt::Key_Return);
        QVERIFY(second->lineEdit()->hasFocus());
        QTest::keyClicks(second->lineEdit(), QStringLiteral("secret"));
        QTest::keyClick(second->lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        // The signal carries the real text, although the input masks it on screen.
        QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("secret"));
    }

    void transformRemovesSpacesAsTyped()
    {
        AppForm form;
        FormTextInput input(QStringLiteral("username"), &form);
        // Works on a copy, because remove changes the string it is called on and the argument is
        // const.
        input.setValueTransform([](const QString &text) { return QString(text).remove(u' '); });
        input.show();
        input.lineEdit()->setFocus();
        QTest::keyClicks(input.lineEdit(), QStringLiteral("pro gamer 1"));
        QCOMPARE(input.text(), QStringLiteral("progamer1"));
        // The form must hold the transformed text as well, or it would hand on spaces the user no
        // longer sees: 11 typed characters become 9 in both places.
        QCOMPARE(form.values().value(QStringLiteral("username")).toString(), QStringLiteral("progamer1"));
    }

    void submitButtonStates()
    {
        SubmitButton button(QStringLiteral("Login"));
        button.resize(300, 55);
        button.show();
        int presses = 0;
        QVERIFY(!button.isEnabled()); // no action yet
        button.setOnPressed([&presses] { ++presses; });
        QVERIFY(button.isEnabled());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 1);
        button.setLoading(true);
        QVERIFY(!button.isEnabled());
        // A disabled button ignores the click, so a second press during loading does not run the
        // action again.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 1);
        button.setLoading(false);
        // Space presses the button as a click does. The count of 2 also shows that the action set
        // earlier survived the loading state.
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(presses, 2);
    }

    void searchFormSuffix()
    {
        SearchForm search(QStringLiteral("Search"));
        search.resize(400, search.sizeHint().height());
        search.show();
        QSignalSpy cleared(&search, &SearchForm::clearRequested);
        QSignalSpy changed(&search, &SearchForm::changed);
        QVERIFY(!search.showsSpinner());
        QVERIFY(!search.showsClearButton());
        search.input()->lineEdit()->setFocus();
        QTest::keyClicks(search.input()->lineEdit(), QStringLiteral("zel"));
        // One signal for each typed character: "zel" gives three.
        QCOMPARE(changed.count(), 3);
        QVERIFY(search.showsClearButton());
        search.setLoading(true);
        QVERIFY(search.showsSpinner());
        search.setLoading(false);
        auto *clear = search.findChild<IconButton *>(QStringLiteral("search_clear"));
        // Checked after loading has ended, since the click below needs a visible button to land
        // on.
        QVERIFY(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(cleared.count(), 1);
    }
};

QTEST_MAIN(TestFormWidgets)
#include "test_form_widgets.moc"
