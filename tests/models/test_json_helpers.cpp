/*
 * Checks the JSON field readers, the ISO date parser and writer, and the JSON builder that keeps
 * insertion order. Table-driven checks come in pairs: a _data method fills named columns, and
 * QTest then runs the method of the same name once per row, which fetches those columns. The field
 * readers return a value or throw: ModelTypeError for a missing, null or wrongly typed value,
 * ModelFormatError for a text that is no acceptable date. The date checks need a process whose
 * local time is three hours ahead of UTC, and one test asserts that.
 */
#include "model_test_support.h"

#include "models/iso_date.h"
#include "models/json_read.h"
#include "models/json_write.h"

#include <QTest>

class TestJsonHelpers : public QObject
{
    Q_OBJECT

private slots:
    void integers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        // Rejected rows carry 0 here as a filler; integers() looks at this column only when
        // accepted is true.
        QTest::addColumn<qint64>("expected");
        QTest::newRow("2") << QJsonValue(2) << true << qint64(2);
        // JSON has one number type, so a double with no fractional part counts as an integer.
        QTest::newRow("2.0") << QJsonValue(2.0) << true << qint64(2);
        QTest::newRow("-7") << QJsonValue(-7) << true << qint64(-7);
        QTest::newRow("int max") << QJsonValue(2147483647) << true << qint64(2147483647);
        // Both ends of the int range are accepted; the "above int" and "below int" rows lie
        // exactly one outside them.
        QTest::newRow("int min") << QJsonValue(-2147483648.0) << true << qint64(-2147483648LL);
        QTest::newRow("1.5") << QJsonValue(1.5) << false << qint64(0);
        QTest::newRow("-0.25") << QJsonValue(-0.25) << false << qint64(0);
        QTest::newRow("above int") << QJsonValue(2147483648.0) << false << qint64(0);
        QTest::newRow("below int") << QJsonValue(-2147483649.0) << false << qint64(0);
        // The range has to be checked on the double itself, because converting an out-of-range
        // double to an integer type is undefined in C++.
        QTest::newRow("1e300") << QJsonValue(1e300) << false << qint64(0);
        // clang-format off
        QTest::newRow("digits as text") << QJsonValue("2") << false << qint64(0);
        // No coercion takes place: true does not become 1, just as the text "2" does not become 2.
        QTest::newRow("boolean") << QJsonValue(true) << false << qint64(0);
        QTest::newRow("array") << QJsonValue(QJsonArray{2}) << false << qint64(0);
        // clang-format on
    }

    void integers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        QFETCH(qint64, expected);
        const QJsonObject json{{"n", value}};
        if (accepted) {
            // Accepted rows stay within int, so narrowing the expected value loses nothing.
            QCOMPARE(readInt(json, "n"), int(expected));
            return;
        }
        // Catching ModelTypeError alone matters: an exception of an unrelated type escapes and
        // fails the row instead of passing as a rejection.
        try {
            readInt(json, "n");
            QFAIL("integer accepted");
        } catch (const ModelTypeError &error) {
            // The key must appear in quotes, so that a reader of the message can tell which field
            // was bad.
            QVERIFY2(error.message().contains("\"n\""), qPrintable(error.message()));
        }
    }

    void wideIntegers()
    {
        // The first number is 2 to the power 53, the end of the range in which a double holds
        // every integer exactly. The second exceeds the qint64 maximum of about 9.22e18, so it
        // must throw rather than wrap or clamp.
        const QJsonObject json{{"n", 9007199254740992.0}, {"huge", 1e19}};
        QCOMPARE(readInt64(json, "n"), qint64(9007199254740992LL));
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, readInt64(json, "huge"));
    }

    // All three failures share one error class and differ only in their message, which is why the
    // rows hold the full text.
    void missingAndNullNameTheKey_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("missing") << QJsonObject{{"other", 1}} << "key \"title\" is missing";
        QTest::newRow("null") << QJsonObject{{"title", QJsonValue::Null}} << "key \"title\" is null";
        QTest::newRow("wrong kind") << QJsonObject{{"title", 5}} << "key \"title\" must be text, got the number 5";
        // clang-format on
    }

    void missingAndNullNameTheKey()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, message);
        try {
            readText(json, "title");
            QFAIL("read succeeded");
        } catch (const ModelTypeError &error) {
            // The whole message is compared, so a change of wording in the readers has to be
            // repeated in the rows.
            QCOMPARE(error.message(), message);
        }
    }

    // An empty array is a valid value and gives an empty list, whereas an absent key throws; the
    // two must not be merged into one case.
    void emptyListsAreLists()
    {
        const QJsonObject json{{"texts", QJsonArray{}}, {"ids", QJsonArray{}}};
        QVERIFY(readTextList(json, "texts").isEmpty());
        QVERIFY(readIntList(json, "ids").isEmpty());
        QVERIFY_THROWS_EXCEPTION(ModelTypeError, readTextList(QJsonObject{}, "texts"));
    }

    // Texts with a zone designator give UTC instants; `utc` is then the expected
    // instant. Texts without give local times; `local` is then the expected wall time.
    void parsesIsoDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QDateTime>("local");
        const QDate day(2024, 5, 1);
        // Each row fills one of the two date columns and leaves the other as an invalid QDateTime,
        // which parsesIsoDateTimes() uses to choose its branch.
        const auto utc = [&day](QTime time) { return QDateTime(day, time, Qt::UTC); };
        const auto local = [&day](QTime time) { return QDateTime(day, time, Qt::LocalTime); };
        // clang-format off
        QTest::newRow("Z with ms") << "2024-05-01T10:30:00.123Z" << utc(QTime(10, 30, 0, 123)) << QDateTime();
        QTest::newRow("lower-case z") << "2024-05-01T10:30:00z" << utc(QTime(10, 30)) << QDateTime();
        QTest::newRow("Z without fraction") << "2024-05-01T10:30:00Z" << utc(QTime(10, 30)) << QDateTime();
        QTest::newRow("Z without seconds") << "2024-05-01T10:30Z" << utc(QTime(10, 30)) << QDateTime();
        // Digits beyond the millisecond are rounded to the nearest one: 123.456 ms becomes 123.
        QTest::newRow("microseconds") << "2024-05-01T10:30:00.123456Z" << utc(QTime(10, 30, 0, 123)) << QDateTime();
        QTest::newRow("nanoseconds") << "2024-05-01T10:30:00.123456789Z" << utc(QTime(10, 30, 0, 123))
                                     << QDateTime();
        // 999.6 ms rounds to 1000, which has to carry into the seconds and give 10:30:01.
        QTest::newRow("fraction rounds up") << "2024-05-01T10:30:00.9996Z" << utc(QTime(10, 30, 1)) << QDateTime();
        QTest::newRow("one fraction digit") << "2024-05-01T10:30:00.5Z" << utc(QTime(10, 30, 0, 500)) << QDateTime();
        QTest::newRow("comma fraction") << "2024-05-01T10:30:00,25Z" << utc(QTime(10, 30, 0, 250)) << QDateTime();
        // The offset is subtracted to reach UTC: 10:30 at +02:00 is 08:30Z, and in the next row
        // 10:30 at -03:30 is 14:00Z.
        QTest::newRow("offset +02:00") << "2024-05-01T10:30:00+02:00" << utc(QTime(8, 30)) << QDateTime();
        QTest::newRow("offset -03:30") << "2024-05-01T10:30:00.5-03:30" << utc(QTime(14, 0, 0, 500))
                                       << QDateTime();
        QTest::newRow("offset +0200") << "2024-05-01T10:30:00+0200" << utc(QTime(8, 30)) << QDateTime();
        QTest::newRow("offset +02") << "2024-05-01T10:30:00+02" << utc(QTime(8, 30)) << QDateTime();
        // A zero offset is still a zone designator, so the result is a UTC instant and not a local
        // time.
        QTest::newRow("offset +00:00") << "2024-05-01T10:30:00+00:00" << utc(QTime(10, 30)) << QDateTime();
        QTest::newRow("local") << "2024-05-01T10:30:00.250" << QDateTime() << local(QTime(10, 30, 0, 250));
        QTest::newRow("local without seconds") << "2024-05-01T10:30" << QDateTime() << local(QTime(10, 30));
        QTest::newRow("local space separator") << "2024-05-01 10:30:00" << QDateTime() << local(QTime(10, 30));
        // Without a time part the result is local midnight, not UTC midnight.
        QTest::newRow("date only") << "2024-05-01" << QDateTime() << local(QTime(0, 0));
        // clang-format on
    }

    void parsesIsoDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        QFETCH(QDateTime, local);
        const std::optional<QDateTime> parsed = parseIsoDateTime(text);
        // Ends the row before the dereferences below if the parser gave nothing.
        QVERIFY(parsed);
        if (utc.isValid()) {
            // QDateTime equality compares instants, so a result in the wrong time spec could still
            // compare equal; the spec needs its own check.
            QCOMPARE(parsed->timeSpec(), Qt::UTC);
            QCOMPARE(*parsed, utc);
        } else {
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
            QCOMPARE(parsed->date(), local.date());
            QCOMPARE(parsed->time(), local.time());
        }
    }

    void rejectsTextsThatAreNotIsoDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("epoch digits") << "1714559400000";
        QTest::newRow("time only") << "10:30:00";
        // This row and the next ones have the right shape but a field out of range, so matching
        // the pattern alone is not enough.
        QTest::newRow("month 13") << "2024-13-01T10:30:00Z";
        QTest::newRow("30 February") << "2024-02-30T10:30:00Z";
        QTest::newRow("hour 25") << "2024-05-01T25:00:00Z";
        // Leap-second notation is refused, since QTime has no second 60.
        QTest::newRow("second 60") << "2024-05-01T10:30:60Z";
        QTest::newRow("offset +25:00") << "2024-05-01T10:30:00+25:00";
        QTest::newRow("trailing junk") << "2024-05-01T10:30:00Zjunk";
        QTest::newRow("leading space") << " 2024-05-01T10:30:00Z";
        QTest::newRow("single-digit month") << "2024-5-01T10:30:00Z";
        QTest::newRow("dot without digits") << "2024-05-01T10:30:00.Z";
        QTest::newRow("RFC 2822") << "Wed, 01 May 2024 10:30:00 GMT";
        // clang-format on
    }

    void rejectsTextsThatAreNotIsoDateTimes()
    {
        QFETCH(QString, text);
        QVERIFY(!parseIsoDateTime(text));
        // The field reader must turn the parser's empty result into an exception for the same
        // texts.
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, readDateTime(QJsonObject{{"date", text}}, "date"));
    }

    // Found by fuzzing: these read, but their UTC or local form left the
    // four-digit years, so the writer's text did not read back. Local time is UTC+3 here.
    void datesMustStayWithinFourDigitYears_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // clang-format off
        QTest::newRow("last local instant") << "9999-12-31T20:59:59.999Z" << true;
        QTest::newRow("local form in year 10000") << "9999-12-31T21:00:00Z" << false;
        // 999.9 ms rounds up to a full second, which carries through to year 10000 even in UTC, so
        // the year must be checked after rounding.
        QTest::newRow("fraction rounds into year 10000") << "9999-12-31T23:59:59.9999Z" << false;
        // Two hours back from 02:00 is exactly midnight UTC on the first day of year 1; the next
        // row starts at 01:00 and lands an hour before it.
        QTest::newRow("first UTC instant") << "0001-01-01T02:00:00+02:00" << true;
        QTest::newRow("offset moves UTC form to year 0") << "0001-01-01T01:00:00+02:00" << false;
        QTest::newRow("local text whose UTC form is in year 0") << "0001-01-01T02:00:00" << false;
        // Three hours back gives midnight UTC on the first day of year 1, while 02:00 in the row
        // above falls on the day before.
        QTest::newRow("local text just inside") << "0001-01-01T03:00:00" << true;
        // clang-format on
    }

    void datesMustStayWithinFourDigitYears()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const std::optional<QDateTime> parsed = parseIsoDateTime(text);
        QCOMPARE(parsed.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*parseIsoDateTime(isoDateText(*parsed)), *parsed);
            // The local form is written without a zone and must be read as local again to reach
            // the same instant.
            QCOMPARE(*parseIsoDateTime(isoDateText(parsed->toLocalTime())), *parsed);
        } else {
            QVERIFY_THROWS_EXCEPTION(ModelFormatError, readDateTime(QJsonObject{{"date", text}}, "date"));
        }
    }

    void writesIsoDateTimes_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << QDateTime(QDate(2024, 5, 1), QTime(10, 30, 5, 7), Qt::UTC)
                             << "2024-05-01T10:30:05.007Z";
        QTest::newRow("UTC whole second")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC) << "2024-12-31T23:59:59.000Z";
        QTest::newRow("local has no zone")
            << QDateTime(QDate(2024, 5, 1), QTime(10, 30), Qt::LocalTime) << "2024-05-01T10:30:00.000";
        // The offset is in seconds: 7200 is two hours, so 10:30 is written as 08:30Z.
        QTest::newRow("offset written as UTC")
            << QDateTime(QDate(2024, 5, 1), QTime(10, 30), Qt::OffsetFromUTC, 7200) << "2024-05-01T08:30:00.000Z";
        // The year is padded to four digits, which the reader needs in order to take the text
        // back.
        QTest::newRow("early year") << QDateTime(QDate(987, 1, 2), QTime(3, 4, 5), Qt::UTC)
                                    << "0987-01-02T03:04:05.000Z";
        // clang-format off
        QTest::newRow("invalid") << QDateTime() << "";
        // clang-format on
    }

    void writesIsoDateTimes()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(isoDateText(value), text);
        // An invalid date is written as empty text, which the parser rejects, so there would be
        // nothing to dereference.
        if (!text.isEmpty()) {
            // What the writer gives, the reader takes back to the same value.
            const QDateTime back = *parseIsoDateTime(text);
            QCOMPARE(back, value);
            // Only local against non-local is compared, because a value held with an offset comes
            // back as UTC.
            QCOMPARE(back.timeSpec() == Qt::LocalTime, value.timeSpec() == Qt::LocalTime);
        }
    }

    // The year-limit rows also need this offset in years 1 and 9999, so a zone whose offset
    // differs there would move their boundaries even if this check passed.
    void localTimeIsNotUtcHere()
    {
        // Guards the date tests: they mean nothing when local time is UTC.
        QCOMPARE(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), 3 * 3600);
    }

    void orderedJsonKeepsInsertionOrder()
    {
        OrderedJson inner;
        inner.insert("z", 1).insert("a", "x");
        OrderedJson json;
        // The keys are deliberately out of alphabetical order, since QJsonObject sorts its keys
        // and would hide a lost insertion order.
        json.insert("zeta", "last first")
            .insert("alpha", 2.5)
            .insert("nested", inner)
            .insert("list", QList<OrderedJson>{inner, OrderedJson()})
            .insert("null", QJsonValue::Null)
            .insert("flag", false)
            .insert("ids", QJsonArray{3, 1});
        const QByteArray text = json.toJsonText();
        QCOMPARE(text,
                 QByteArray("{\"zeta\":\"last first\",\"alpha\":2.5,\"nested\":{\"z\":1,\"a\":\"x\"},"
                            "\"list\":[{\"z\":1,\"a\":\"x\"},{}],\"null\":null,\"flag\":false,\"ids\":[3,1]}"));
        // Parsing drops the order, so this compares content only; the byte comparison above covers
        // the order.
        QCOMPARE(QJsonDocument::fromJson(text).object(), json.toObject());
        QCOMPARE(OrderedJson().toJsonText(), QByteArray("{}"));
    }

    void orderedJsonEscapesText_data()
    {
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("quotes and backslash") << "say \"hi\" \\ bye";
        QTest::newRow("control characters") << QStringLiteral("line\nbreak\ttab\x01");
        QTest::newRow("non-ASCII") << QStringLiteral("ma\u00f1ana \U0001F3AE");
        // Left unescaped, this text would close its string and start a second key.
        QTest::newRow("looks like JSON") << "\",\"x\":{";
        // clang-format on
    }

    void orderedJsonEscapesText()
    {
        QFETCH(QString, value);
        OrderedJson json;
        // The key holds a quote too, so keys must be escaped as well as values.
        json.insert("k\"ey", value);
        const QJsonObject parsed = QJsonDocument::fromJson(json.toJsonText()).object();
        // A parse failure gives an empty object and size 0, and text that broke out of its string
        // could add a key; both fail here.
        QCOMPARE(parsed.size(), 1);
        QCOMPARE(parsed.value("k\"ey").toString(), value);
    }
};

TERVALIN_MODELS_TEST_MAIN(TestJsonHelpers)
#include "test_json_helpers.moc"
