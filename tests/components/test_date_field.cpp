/*
 * Works a DateField as a user would, by keys and clicks, and checks its text, its errors, its
 * signals and the values its form reports. A test first calls build(), which makes a window with
 * one form and one field and gives the field the focus. It then opens the picker, moves in the day
 * grid, and accepts or dismisses. Keys for choosing a day go to the grid returned by days(), not
 * to the field. cleanup() destroys the window after each test.
 */
#include "components/animation/entry_fade.h"
#include "components/forms/app_form.h"
#include "components/forms/date_field.h"
#include "components/forms/date_picker_popup.h"
#include "components/style/app_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestDateField : public QObject
{
    Q_OBJECT

private:
    // Owns the widgets: the layout puts the field under this window, so resetting it deletes the
    // field, and m_field is stale until the next build().
    std::unique_ptr<QWidget> m_window;
    AppForm *m_form = nullptr;
    DateField *m_field = nullptr;

    void build(DateField::Mode mode)
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_form = new AppForm(m_window.get());
        m_field = new DateField(QStringLiteral("date"), m_form);
        m_field->setHint(QStringLiteral("Date (optional)"));
        m_field->setMode(mode);
        layout->addWidget(m_field);
        m_window->resize(420, 200);
        m_window->show();
        m_window->activateWindow();
        // A widget gets the keyboard focus only in an active window, so this wait has to come
        // before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_field->setFocus(Qt::TabFocusReason);
    }

    // The day grid, where the arrow keys and Enter go.
    QAbstractItemView *days() const { return m_field->picker()->calendar()->findChild<QAbstractItemView *>(); }

private slots:
    void initTestCase()
    {
        // With instant fades the tests can check what is shown right after a key or click, without
        // waiting for an animation.
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
    }

    void cleanup() { m_window.reset(); }

    void keyboardChoosesADay()
    {
        build(DateField::Mode::date);
        m_field->setValue(QDateTime(QDate(2000, 5, 10), QTime(0, 0)));
        // The spy is made after setValue(), so the count of 1 below belongs to the user's choice
        // alone.
        QSignalSpy changed(m_field, &DateField::changed);
        QTest::keyClick(m_field, Qt::Key_Space);
        QVERIFY(m_field->pickerOpen());
        QCOMPARE(m_field->picker()->calendar()->selectedDate(), QDate(2000, 5, 10));
        QVERIFY(!m_field->picker()->timeEdit()->isVisible());
        // Right goes from the 10th to the 11th and Down adds a week, which gives the 18th. Enter
        // then takes that day and closes the picker.
        QTest::keyClick(days(), Qt::Key_Right);
        QTest::keyClick(days(), Qt::Key_Down);
        QTest::keyClick(days(), Qt::Key_Return);
        QVERIFY(!m_field->pickerOpen());
        QCOMPARE(m_field->text(), QStringLiteral("2000-05-18"));
        QCOMPARE(m_form->values().value(QStringLiteral("date")).toString(), QStringLiteral("2000-05-18"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("2000-05-18"));
    }

    void escapeAndCancelChangeNothing()
    {
        build(DateField::Mode::date);
        m_field->setValue(QDateTime(QDate(2000, 5, 10), QTime(0, 0)));
        QSignalSpy changed(m_field, &DateField::changed);
        QSignalSpy dismissed(m_field, &DateField::pickerDismissed);
        QTest::keyClick(m_field, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(m_field->pickerOpen());
        // This moves the grid to the 11th, but the field keeps the 10th: a day counts once it is
        // accepted, and Escape drops it.
        QTest::keyClick(days(), Qt::Key_Right);
        QTest::keyClick(days(), Qt::Key_Escape);
        QVERIFY(!m_field->pickerOpen());
        QCOMPARE(dismissed.count(), 1);

        QTest::mouseClick(m_field, Qt::LeftButton, {}, QPoint(60, 30));
        QVERIFY(m_field->pickerOpen());
        QTest::mouseClick(m_field->picker()->cancelButton(), Qt::LeftButton);
        QVERIFY(!m_field->pickerOpen());
        // Cancel is reported just as Escape is, one signal for each dismissal.
        QCOMPARE(dismissed.count(), 2);
        QCOMPARE(m_field->text(), QStringLiteral("2000-05-10"));
        QCOMPARE(changed.count(), 0);
    }

    void requiredRuleFollowsTheUser()
    {
        build(DateField::Mode::date);
        m_field->setValidator(validation::requiredRule(QStringLiteral("This field is required")));
        // The height without an error, used to check that the message takes room when it appears
        // and gives it back after reset().
        const int plain = m_field->sizeHint().height();
        QVERIFY(!m_form->validate());
        QCOMPARE(m_field->errorText(), QStringLiteral("This field is required"));
        QVERIFY(m_field->sizeHint().height() > plain);

        QTest::keyClick(m_field, Qt::Key_Return);
        // The field is empty, so the grid starts on today, and Enter takes that day without any
        // move. The error then goes without another validate().
        QTest::keyClick(days(), Qt::Key_Return);
        QCOMPARE(m_field->text(), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(m_field->errorText(), QString());

        // Delete empties the field; the rule speaks at once.
        QSignalSpy changed(m_field, &DateField::changed);
        QTest::keyClick(m_field, Qt::Key_Delete);
        QCOMPARE(m_field->value(), std::nullopt);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_field->errorText(), QStringLiteral("This field is required"));

        // The field is still empty and still breaks the rule, but reset() takes the message away,
        // as before the first validation.
        m_form->reset();
        QCOMPARE(m_field->errorText(), QString());
        QCOMPARE(m_field->sizeHint().height(), plain);
    }

    // The limits are moments, not just days. A time that is fine on a day in the middle of the
    // range can be too early on the first day or too late on the last, so the result is checked
    // after day and time are put together.
    void dayAndTimeStayInTheRange()
    {
        build(DateField::Mode::dateTime);
        const QDateTime first(QDate(2026, 1, 10), QTime(12, 0));
        const QDateTime last(QDate(2026, 1, 20), QTime(18, 0));
        m_field->setRange(first, last);
        m_field->setValue(QDateTime(QDate(2026, 1, 19), QTime(17, 5)));
        QCOMPARE(m_field->text(), QStringLiteral("2026-01-19 17:05"));

        QTest::keyClick(m_field, Qt::Key_Space);
        DatePickerPopup *picker = m_field->picker();
        QVERIFY(picker->timeEdit()->isVisible());
        QCOMPARE(picker->timeEdit()->time(), QTime(17, 5));
        // The grid stops at the last day; Enter goes on to the time.
        QTest::keyClick(days(), Qt::Key_Down);
        // A week on from the 19th would be the 26th, so the grid settles on the 20th, the end of
        // the range.
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 1, 20));
        QTest::keyClick(days(), Qt::Key_Return);
        QVERIFY(picker->timeEdit()->hasFocus());
        // 19:30 on the 20th is past the last moment, so accepting gives 18:00 on that day.
        picker->timeEdit()->setTime(QTime(19, 30));
        QTest::keyClick(picker->timeEdit(), Qt::Key_Return);
        QVERIFY(!m_field->pickerOpen());
        QCOMPARE(m_field->text(), QStringLiteral("2026-01-20 18:00"));

        // Before the first moment: the first moment.
        m_field->setValue(QDateTime(QDate(2026, 1, 10), QTime(8, 0)));
        QTest::keyClick(m_field, Qt::Key_Space);
        // The pointer dates from the first opening, so this relies on the field using the same
        // popup again.
        QTest::mouseClick(picker->acceptButton(), Qt::LeftButton);
        QCOMPARE(m_field->text(), QStringLiteral("2026-01-10 12:00"));
    }

    // Mouse and keyboard are both tried, as either opens an enabled field.
    void disabledFieldStaysClosed()
    {
        build(DateField::Mode::date);
        m_field->setEnabled(false);
        QTest::mouseClick(m_field, Qt::LeftButton, {}, QPoint(60, 30));
        QTest::keyClick(m_field, Qt::Key_Space);
        QVERIFY(!m_field->pickerOpen());
    }
};

QTEST_MAIN(TestDateField)
#include "test_date_field.moc"
