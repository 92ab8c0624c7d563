#include "blocs/matches/match_duration_cubit.h"
#include "components/animation/entry_fade.h"
#include "components/forms/dropdown_menu.h"
#include "components/forms/duration_dropdown.h"
#include "components/style/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

// The duration drop-down over the form's duration holder, by keyboard.
class TestDurationDropdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
    }

    void showsTheHeldMinutesAndSetsThem()
    {
        auto duration = std::make_shared<MatchDurationCubit>();
        QWidget window;
        auto *field = new DurationDropdown(duration, &window);
        window.resize(400, 100);
        window.show();
        QCOMPARE(DurationDropdown::choices(), (QList<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}));
        QCOMPARE(field->currentText(), QStringLiteral("30 min"));
        QCOMPARE(field->items().constFirst().text, QStringLiteral("5 min"));
        // Three rows down from 30, then Enter: 45, held by the cubit for the next form as well.
        QTest::keyClick(field, Qt::Key_Space);
        QVERIFY(field->menuOpen());
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(field->menu(), Qt::Key_Down);
        QTest::keyClick(field->menu(), Qt::Key_Return);
        QCOMPARE(duration->state().minutes, 45);
        DurationDropdown next(duration);
        QCOMPARE(next.currentText(), QStringLiteral("45 min"));
        // Escape chooses nothing and changes nothing.
        QTest::keyClick(field, Qt::Key_Space);
        QTest::keyClick(field->menu(), Qt::Key_Down);
        QTest::keyClick(field->menu(), Qt::Key_Escape);
        QCOMPARE(duration->state().minutes, 45);
        // A created match puts it back to 30, and the field follows.
        duration->reset();
        QCOMPARE(field->currentText(), QStringLiteral("30 min"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::ComboBox);
    }
};

QTEST_MAIN(TestDurationDropdown)
#include "test_duration_dropdown.moc"
