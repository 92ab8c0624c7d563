/*
 * Checks the text formatDatePattern gives for a time, a pattern and a language. One table runs its
 * patterns through English and Spanish from the same row, and two more tests cover a UTC input and
 * a pattern the formatter does not know. The last one listens to the shared log, so it has to take
 * its observer off before the list it fills is gone.
 */
#include "i18n/date_patterns.h"
#include "platform/app_log.h"

#include <QTest>

// Each pattern of the screens in both languages, for one afternoon and one morning time.
class TestDatePatterns : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with patterns() by the _data suffix and runs that slot once per row.
    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");

        const QDateTime afternoon(QDate(2026, 12, 3), QTime(17, 8));
        // An hour below ten shows which patterns pad it: hh and HH give 09, jm gives 9.
        const QDateTime morning(QDate(2027, 1, 9), QTime(9, 5));
        // The language's AM/PM text keeps its no-break space ("p. m.").
        // clang-format off
        QTest::newRow("match date, afternoon") << "EEEE, d MMMM yyyy - hh:mm a" << afternoon
            << "Thursday, 3 December 2026 - 05:08 PM" << QStringLiteral("jueves, 3 diciembre 2026 - 05:08 p.\u00A0m.");
        QTest::newRow("match date, morning") << "EEEE, d MMMM yyyy - hh:mm a" << morning
            << "Saturday, 9 January 2027 - 09:05 AM" << QStringLiteral("sábado, 9 enero 2027 - 09:05 a.\u00A0m.");
        QTest::newRow("short day") << "EEE, d MMM" << afternoon << "Thu, 3 Dec" << "jue, 3 dic";
        QTest::newRow("day and month") << "dd/MM" << morning << "09/01" << "09/01";
        QTest::newRow("24-hour time") << "HH:mm" << morning << "09:05" << "09:05";
        QTest::newRow("Hm skeleton") << "Hm" << afternoon << "17:08" << "17:08";
        // jm follows the clock of the language, so 17:08 becomes 5:08 PM in English and stays
        // 17:08 in Spanish.
        QTest::newRow("jm skeleton, afternoon") << "jm" << afternoon << "5:08 PM" << "17:08";
        QTest::newRow("jm skeleton, morning") << "jm" << morning << "9:05 AM" << "9:05";
        QTest::newRow("long date") << "yMMMMd" << afternoon << "December 3, 2026" << "3 de diciembre de 2026";
        // clang-format on
    }

    void patterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QDateTime, when);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        QCOMPARE(formatDatePattern(when, pattern, AppLocale::en), english);
        QCOMPARE(formatDatePattern(when, pattern, AppLocale::es), spanish);
    }

    // A UTC time from the wire is written in local time.
    void utcIsShownInLocalTime()
    {
        const QDateTime utc(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        // The expected text goes through toLocalTime as well, so the check holds in whatever time
        // zone the test runs.
        QCOMPARE(formatDatePattern(utc, u"HH:mm", AppLocale::en), utc.toLocalTime().toString(QStringLiteral("HH:mm")));
    }

    void unknownPatternIsLoggedAndGivesTheShortForm()
    {
        QStringList errors;
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error)
                errors << record.message;
        });
        const QDateTime when(QDate(2026, 12, 3), QTime(17, 8));
        const QString text = formatDatePattern(when, u"QQQ", AppLocale::en);
        // Removed before the checks, because a failing one returns at once and would leave the log
        // calling a lambda whose list is gone.
        appLog().removeObserver(observer);
        QCOMPARE(text, QLocale(QStringLiteral("en")).toString(when, QLocale::ShortFormat));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains("QQQ"));
    }
};

QTEST_GUILESS_MAIN(TestDatePatterns)
#include "test_date_patterns.moc"
