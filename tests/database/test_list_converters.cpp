/*
 * Checks how lists of strings and lists of platforms are turned into stored text and back. Every
 * data row runs between init() and cleanup(), which hook the application log, so a test can also
 * check the debug lines its own call produced. The two readers are held to different rules for bad
 * input: StringListConverter gives an empty list and logs one debug line, while
 * PlatformListConverter throws StoreReadError and logs nothing at debug level.
 */
#include "database/codecs/list_converters.h"
#include "database/store_error.h"
#include "platform/app_log.h"

#include <QTest>

class TestListConverters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, not once per function, so the lines collected
    // belong to one row only.
    void init()
    {
        m_debugLines.clear();
        m_observer = appLog().addObserver([this](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::debug)
                m_debugLines << record.message;
        });
    }

    // Without the removal, observers would pile up from row to row: with two registered, one
    // message would be collected twice and the expected count of 1 would fail.
    void cleanup() { appLog().removeObserver(m_observer); }

    void stringsRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("logged");

        QTest::newRow("empty text") << QString() << QStringList() << false;
        // clang-format off
        QTest::newRow("empty array") << QStringLiteral("[]") << QStringList() << false;
        QTest::newRow("strings") << QStringLiteral("[\"a\",\"b b\"]") << QStringList{"a", "b b"} << false;
        QTest::newRow("numbers") << QStringLiteral("[1,25,-3]") << QStringList{"1", "25", "-3"} << false;
        // Elements that are not strings are kept as their text instead of being refused, so null
        // becomes the word "null".
        QTest::newRow("mixed") << QStringLiteral("[\"x\",1.5,true,null]") << QStringList{"x", "1.5", "true", "null"}
                               << false;
        QTest::newRow("spaced empty array") << QStringLiteral(" [ ] ") << QStringList() << false;
        QTest::newRow("object") << QStringLiteral("{\"a\":1}") << QStringList() << true;
        QTest::newRow("not JSON") << QStringLiteral("u1,u2") << QStringList() << true;
        // The element "a" is complete before the text breaks off, yet nothing of it is kept: a
        // list is read whole or comes back empty.
        QTest::newRow("truncated") << QStringLiteral("[\"a\"") << QStringList() << true;
        // clang-format on
    }

    void stringsRead()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QFETCH(bool, logged);
        QCOMPARE(StringListConverter::fromSql(stored), expected);
        QCOMPARE(m_debugLines.size(), logged ? 1 : 0);
        // Only the start is compared, since the rest depends on the input. The guard also keeps
        // first() from running on an empty list.
        if (logged)
            QVERIFY(m_debugLines.first().startsWith(QLatin1String("StringListConverter: Error parsing string list: ")));
    }

    void stringsWrite_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("empty") << QStringList() << QStringLiteral("[]");
        QTest::newRow("two") << QStringList{"u1", "u2"} << QStringLiteral("[\"u1\",\"u2\"]");
        QTest::newRow("quotes and unicode") << QStringList{"a\"b", "ñ"} << QStringLiteral("[\"a\\\"b\",\"ñ\"]");
        // clang-format on
    }

    void stringsWrite()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, expected);
        QCOMPARE(StringListConverter::toSql(list), expected);
        QCOMPARE(StringListConverter::fromSql(StringListConverter::toSql(list)), list);
    }

    void platformsRoundTrip_data()
    {
        QTest::addColumn<QList<PlatformId>>("platforms");
        QTest::addColumn<QString>("stored");
        // clang-format off
        QTest::newRow("empty") << QList<PlatformId>() << QStringLiteral("[]");
        // The order given is kept, not sorted, and ids are written, not enum indexes: xboxSeries
        // has index 16 but is stored as 186.
        QTest::newRow("order kept") << QList<PlatformId>{PlatformId::xboxSeries, PlatformId::pc, PlatformId::xboxOld}
                                    << QStringLiteral("[186,4,80]");
        // clang-format on
        QList<PlatformId> all;
        // Goes through indexes 0 to 16, so the expected text doubles as a table from index to id:
        // position 0 holds 4 (pc) and position 13 holds 80 (xboxOld). A platform added at index 17
        // is not covered until both the bound and the text grow.
        for (int i = 0; i < 17; ++i)
            all << enumAtIndex<PlatformId>(i);
        // clang-format off
        QTest::newRow("all") << all << QStringLiteral("[4,21,15,16,18,187,19,17,9,8,11,10,7,80,14,1,186]");
        // clang-format on
    }

    void platformsRoundTrip()
    {
        QFETCH(QList<PlatformId>, platforms);
        QFETCH(QString, stored);
        QCOMPARE(PlatformListConverter::toSql(platforms), stored);
        QCOMPARE(PlatformListConverter::fromSql(stored), platforms);
    }

    void platformsReadStrictly_data()
    {
        QTest::addColumn<QString>("stored");
        // clang-format off
        QTest::newRow("unknown id") << QStringLiteral("[4,3]");
        QTest::newRow("index instead of id") << QStringLiteral("[13]"); // xboxOld's index; its id is 80
        QTest::newRow("string element") << QStringLiteral("[\"4\"]");
        // Cutting the fraction off would give 4, the valid id of pc.
        QTest::newRow("fraction") << QStringLiteral("[4.5]");
        QTest::newRow("object") << QStringLiteral("{}");
        QTest::newRow("not JSON") << QStringLiteral("pc");
        // clang-format on
    }

    void platformsReadStrictly()
    {
        QFETCH(QString, stored);
        QVERIFY_THROWS_EXCEPTION(StoreReadError, PlatformListConverter::fromSql(stored));
        QVERIFY(m_debugLines.isEmpty());
    }

    void emptyPlatformsTextIsEmptyList() { QVERIFY(PlatformListConverter::fromSql(QString()).isEmpty()); }

private:
    QStringList m_debugLines;
    // Handle from addObserver(), meaningful from init() until cleanup() hands it back.
    int m_observer = 0;
};

QTEST_GUILESS_MAIN(TestListConverters)
#include "test_list_converters.moc"
