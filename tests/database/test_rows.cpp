/*
 * Pins down the forms that store rows take: JSON objects, JSON text, column values and readable
 * text, chiefly for MatchData. The match tests mostly start from sampleMatch() or its JSON, change
 * one thing and check the outcome, so the sample's values are part of many expectations. Reading a
 * match from JSON is lenient for list contents, date forms and optional fields, and strict for the
 * rest, where the error has to name the key. One test takes a row through a real store and expects
 * an equal row back.
 */
#include "store_test_util.h"

#include "database/chat_message_with_user.h"
#include "database/local_chat_summary.h"
#include "database/codecs/row_format.h"
#include "database/store_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace storetest;

// Needed for MatchData to serve as a test data column, which is held in a QVariant. The macro has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(MatchData)

namespace {

// tournament and updatedAt stay unset on purpose of the tests that expect JSON nulls and 16
// columns. Setting either one here would break those counts and positions.
MatchData sampleMatch()
{
    MatchData match;
    match.id = QStringLiteral("m1");
    match.game = QStringLiteral("g1");
    match.title = QStringLiteral("Friday raid");
    // Index 13 and id 80 differ for this platform, so a mix-up of the two shows.
    match.platform = PlatformId::xboxOld;
    match.date = QDateTime::fromSecsSinceEpoch(1714588200);
    match.user = QStringLiteral("u1");
    match.description = QStringLiteral("bring snacks");
    match.duration = 90;
    match.isPrivate = true;
    match.status = MatchStatus::running;
    match.joined = {QStringLiteral("u1"), QStringLiteral("u2")};
    match.inviteds = {QStringLiteral("u3")};
    match.blockedUsers = {};
    match.createdAt = QDateTime::fromSecsSinceEpoch(1714000000);
    match.lastUpdated = QDateTime::fromSecsSinceEpoch(1714500000);
    match.lanEnabled = true;
    return match;
}

QJsonObject sampleJson()
{
    return sampleMatch().toJson();
}

} // namespace

class TestRows : public QObject
{
    Q_OBJECT

private slots:
    void matchJsonHasEveryKey()
    {
        const QJsonObject json = sampleJson();
        const QStringList keys{
            QStringLiteral("id"),          QStringLiteral("game"),         QStringLiteral("title"),
            QStringLiteral("platform"),    QStringLiteral("date"),         QStringLiteral("user"),
            QStringLiteral("description"), QStringLiteral("duration"),     QStringLiteral("private"),
            QStringLiteral("tournament"),  QStringLiteral("status"),       QStringLiteral("joined"),
            QStringLiteral("inviteds"),    QStringLiteral("blockedUsers"), QStringLiteral("createdAt"),
            QStringLiteral("lastUpdated"), QStringLiteral("updatedAt"),    QStringLiteral("lanEnabled")};
        // With the loop below this proves the key set exactly: all 18 names are there and no
        // other.
        QCOMPARE(json.size(), 18);
        for (const QString &key : keys)
            QVERIFY2(json.contains(key), qPrintable(key));
        QCOMPARE(json.value(QStringLiteral("platform")), QJsonValue(13)); // the index of xboxOld, not its RAWG id
        QCOMPARE(json.value(QStringLiteral("status")), QJsonValue(1));
        QCOMPARE(json.value(QStringLiteral("private")), QJsonValue(true));
        // A missing key would read as Undefined, which is not equal to Null, so this also proves
        // that the key is written for an unset optional.
        QCOMPARE(json.value(QStringLiteral("tournament")), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.value(QStringLiteral("updatedAt")), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.value(QStringLiteral("joined")).toArray().size(), 2);
        // Local times carry no zone designator.
        QCOMPARE(json.value(QStringLiteral("date")).toString(),
                 QDateTime::fromSecsSinceEpoch(1714588200).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000")));
    }

    void matchJsonTextKeepsTheFieldOrder()
    {
        // The order can only be checked on the text, because QJsonObject sorts its keys by name.
        const QByteArray text = sampleMatch().toJsonText();
        const QList<QByteArray> keys{"id",          "game",        "title",     "platform",     "date",
                                     "user",        "description", "duration",  "private",      "tournament",
                                     "status",      "joined",      "inviteds",  "blockedUsers", "createdAt",
                                     "lastUpdated", "updatedAt",   "lanEnabled"};
        qsizetype at = -1;
        for (const QByteArray &key : keys) {
            // The quotes and the colon keep a key from matching inside a longer name or a value.
            // Each search starts at the beginning of the text, so a key out of place gives a
            // smaller position. A missing key gives -1, which fails even for the first key, as -1
            // is not greater than -1.
            const qsizetype next = text.indexOf("\"" + key + "\":");
            QVERIFY2(next > at, key.constData());
            at = next;
        }
        QVERIFY(text.startsWith("{\"id\":\"m1\",\"game\":\"g1\","));
        QVERIFY(text.contains("\"tournament\":null"));
    }

    void matchColumnsLeaveOutNullOptionals()
    {
        const ColumnValues columns = sampleMatch().toColumns();
        // The 18 fields less the two unset optionals, which are left out altogether here although
        // the JSON keeps them as null.
        QCOMPARE(columns.size(), 16);
        for (const auto &[name, value] : columns) {
            QVERIFY(name != QLatin1String("tournament"));
            QVERIFY(name != QLatin1String("updated_at"));
        }
        // Positions follow the field order after the omissions: joined would be at 11, but without
        // tournament at 9 it moves up to 10. The extra parentheses keep the comma in the template
        // arguments from splitting the macro's arguments.
        QCOMPARE(columns.at(3), (std::pair<QString, SqlValue>(QStringLiteral("platform"), SqlValue(13))));
        // A bool becomes the number 1 in a column, while the JSON form keeps true.
        QCOMPARE(columns.at(8), (std::pair<QString, SqlValue>(QStringLiteral("private"), SqlValue(1))));
        QCOMPARE(columns.at(10),
                 (std::pair<QString, SqlValue>(QStringLiteral("joined"), SqlValue(QStringLiteral("[\"u1\",\"u2\"]")))));
        // An empty list is a value, not a null, so its column stays in and holds "[]". Column
        // names use underscores where the JSON has blockedUsers.
        QCOMPARE(columns.at(12), (std::pair<QString, SqlValue>(QStringLiteral("blocked_users"), SqlValue("[]"))));
    }

    void matchJsonRoundTrips_data()
    {
        QTest::addColumn<MatchData>("row");
        QTest::newRow("optionals null") << sampleMatch();
        MatchData full = sampleMatch();
        full.tournament = QStringLiteral("spring cup");
        full.updatedAt = QDateTime::fromSecsSinceEpoch(1714600000);
        // pc is index 0, and the two flags below become false: values that a careless check could
        // take for missing.
        full.platform = PlatformId::pc;
        full.status = MatchStatus::cancelled;
        full.isPrivate = false;
        full.lanEnabled = false;
        QTest::newRow("optionals set") << full;
        MatchData utc = sampleMatch();
        // Differs from the sample's local times in two ways, the UTC flag and the 123
        // milliseconds, and both must survive the trip.
        utc.createdAt = QDateTime::fromMSecsSinceEpoch(1714000000123, Qt::UTC);
        utc.platform = PlatformId::xboxSeries;
        utc.joined = {};
        // Deliberately not in sorted order, so a reader that sorted the list would be noticed.
        utc.blockedUsers = {QStringLiteral("b1"), QStringLiteral("b0")};
        QTest::newRow("utc and milliseconds") << utc;
    }

    void matchJsonRoundTrips()
    {
        QFETCH(MatchData, row);
        // Through text as well, as the notification payload travels.
        const QByteArray text = QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact);
        const MatchData back = MatchData::fromJson(QJsonDocument::fromJson(text).object());
        // Compared before the operator because a failure here prints both rows, while a failed ==
        // tells only that they differ.
        QCOMPARE(back.toString(), row.toString());
        QVERIFY(back == row);
        // Equal rows must have equal hashes, or a hash container would not find a row that was
        // read back.
        QCOMPARE(qHash(back), qHash(row));
    }

    void matchFromJsonReadsLeniently_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected"); // the field's text form after reading

        QTest::newRow("joined as JSON text")
            << "joined" << QJsonValue(QStringLiteral("[\"a\",\"b\"]")) << QStringLiteral("[a, b]");
        // clang-format off
        QTest::newRow("joined as number") << "joined" << QJsonValue(5) << QStringLiteral("[]");
        // A number inside the list becomes its text, so 1 is read as "1" and does not fail the
        // row.
        QTest::newRow("joined with numbers") << "joined" << QJsonValue(QJsonArray{1, QStringLiteral("x")})
                                             << QStringLiteral("[1, x]");
        // An optional of the wrong kind is read as null, whereas a required text such as title
        // fails in matchFromJsonFails().
        QTest::newRow("tournament of another kind") << "tournament" << QJsonValue(3) << QStringLiteral("null");
        // A number counts as milliseconds since the epoch and gives a local time. The expected
        // text is therefore computed at run time, as it varies with the machine's time zone.
        QTest::newRow("date as milliseconds") << "date" << QJsonValue(double(1714588200123))
                                              << dateTimeText(QDateTime::fromMSecsSinceEpoch(1714588200123));
        // The Z makes the result a UTC time, so this text can be fixed and holds in every time
        // zone.
        QTest::newRow("date with Z") << "date" << QJsonValue(QStringLiteral("2024-05-01T18:30:00.000Z"))
                                     << QStringLiteral("2024-05-01 18:30:00.000Z");
        // The lowest valid index, which must not be mistaken for an absent value.
        QTest::newRow("platform 0") << "platform" << QJsonValue(0) << QStringLiteral("PlatformId.pc");
        QTest::newRow("updatedAt missing") << "updatedAt" << QJsonValue(QJsonValue::Undefined) << QStringLiteral("null");
        // clang-format on
    }

    void matchFromJsonReadsLeniently()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        // Everything but the one key stays valid, so the outcome depends on that key alone.
        QJsonObject json = sampleJson();
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        const MatchData row = MatchData::fromJson(json);
        const QString text = row.toString();
        // Looking in the text form lets one check serve fields of different types, for example
        // "platform: PlatformId.pc".
        QVERIFY2(text.contains(key + QStringLiteral(": ") + expected), qPrintable(text));
    }

    void matchFromJsonFails_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // Undefined: the key is removed

        const QJsonValue missing(QJsonValue::Undefined);
        // These 16 keys are the 18 of the JSON form without tournament and updatedAt, the two that
        // may be null. Each gives two rows, one with the key removed and one with it null.
        for (const char *key :
             {"id", "game", "title", "platform", "date", "user", "description", "duration", "private", "status",
              "joined", "inviteds", "blockedUsers", "createdAt", "lastUpdated", "lanEnabled"}) {
            QTest::addRow("%s missing", key) << QString::fromLatin1(key) << missing;
            QTest::addRow("%s null", key) << QString::fromLatin1(key) << QJsonValue(QJsonValue::Null);
        }
        // clang-format off
        QTest::newRow("platform 17") << "platform" << QJsonValue(17);
        // Together with 17 above, this brackets the valid platform indexes, 0 to 16.
        QTest::newRow("platform -1") << "platform" << QJsonValue(-1);
        QTest::newRow("status 4") << "status" << QJsonValue(4);
        // Beyond 32 bits: must not wrap to a valid index.
        QTest::newRow("platform 2^32") << "platform" << QJsonValue(4294967296.0);
        // The low 32 bits of this number are 1, so a narrowing conversion would quietly read it as
        // MatchStatus::running. In the row above they are 0, which would pass for PlatformId::pc.
        QTest::newRow("status 2^32 + 1") << "status" << QJsonValue(4294967297.0);
        QTest::newRow("duration fraction") << "duration" << QJsonValue(1.5);
        QTest::newRow("duration text") << "duration" << QJsonValue(QStringLiteral("90"));
        QTest::newRow("title number") << "title" << QJsonValue(7);
        // Columns hold flags as 1, but the JSON reader accepts only a real boolean.
        QTest::newRow("private as 1") << "private" << QJsonValue(1);
        QTest::newRow("date not ISO") << "date" << QJsonValue(QStringLiteral("yesterday"));
        QTest::newRow("date boolean") << "date" << QJsonValue(true);
        // clang-format on
    }

    void matchFromJsonFails()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = sampleJson();
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        try {
            MatchData::fromJson(json);
            QFAIL("the payload was read");
        } catch (const StoreReadError &error) {
            // The quotes matter: a bare search for date would also succeed on a message about
            // lastUpdated, which contains those letters.
            QVERIFY2(error.message().contains(QLatin1Char('"') + key + QLatin1Char('"')), qPrintable(error.message()));
        }
    }

    void otherPayloadKindFailsAtOnce()
    {
        // Shares no key with a match, so it must be refused instead of giving a row with made-up
        // defaults.
        const QJsonObject chatMessage{{QStringLiteral("conversation"), QStringLiteral("c1")},
                                      {QStringLiteral("content"), QStringLiteral("hi")}};
        QVERIFY_THROWS_EXCEPTION(StoreReadError, MatchData::fromJson(chatMessage));
    }

    void copyWithChangesOnlyWhatIsGiven()
    {
        const MatchData row = sampleMatch();
        QVERIFY(row.copyWith() == row);
        const MatchData cancelled = row.copyWith(MatchStatus::cancelled);
        QCOMPARE(cancelled.status, MatchStatus::cancelled);
        // Putting the old status back restores equality, which proves that the first copy changed
        // no other field, lastUpdated included.
        QVERIFY(cancelled.copyWith(row.status) == row);
        // std::nullopt means keep the current value. The given list replaces the old one: the
        // result is u9 alone, not u1, u2 and u9.
        const MatchData joined = row.copyWith(std::nullopt, QStringList{QStringLiteral("u9")});
        QCOMPARE(joined.joined, QStringList{QStringLiteral("u9")});
        QCOMPARE(joined.status, row.status);
    }

    void equalityNeedsTheSameTimeFlag()
    {
        MatchData local = sampleMatch();
        MatchData utc = local;
        // QDateTime compares instants, so the two dates are equal even though one is flagged local
        // and the other UTC. Row equality must look at the flag as well.
        utc.date = local.date.toUTC();
        QCOMPARE(utc.date, local.date); // the same instant
        QVERIFY(!(utc == local));
        MatchData other = local;
        other.joined << QStringLiteral("u3");
        QVERIFY(!(other == local));
        // Starts again from the sample so that the next comparison differs in one field only.
        other = local;
        // The optional now holds a value, if an empty one, which sets it apart from an unset
        // optional.
        other.tournament = QString();
        QVERIFY(!(other == local)); // an empty text is not null
    }

    void textForms_data()
    {
        // toString() already runs while the table is built, so rows of different types can share
        // one test function that compares plain texts.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("conversation") << ConversationData{QStringLiteral("c1"), 0, false}.toString()
                                      << QStringLiteral("ConversationData(id: c1, unreadCount: 0, hasReachedEnd: false)");
        // clang-format on
        GameData game{QStringLiteral("g1"),
                      QStringLiteral("Doom"),
                      QStringLiteral("doom"),
                      42,
                      {PlatformId::pc, PlatformId::xboxSeries},
                      std::nullopt,
                      {QStringLiteral("s1")},
                      QStringLiteral("d"),
                      QDateTime::fromSecsSinceEpoch(0, Qt::UTC)};
        // The game's time is in UTC to keep the expected text the same in every time zone. The
        // unset background is printed as the word null.
        QTest::newRow("game") << game.toString()
                              << QStringLiteral("GameData(id: g1, name: Doom, slug: doom, apiId: 42, platforms: "
                                                "[PlatformId.pc, PlatformId.xboxSeries], background: null, "
                                                "screenshots: [s1], description: d, lastUpdated: "
                                                "1970-01-01 00:00:00.000Z)");
        NotificationsConfigData config{QStringLiteral("o"), NotificationConfigurationType::userChat,
                                       NotificationConfigurationStatus::mute, std::nullopt};
        QTest::newRow("notifications config")
            << config.toString()
            << QStringLiteral("NotificationsConfigData(origin: o, type: NotificationConfigurationType.userChat, "
                              "status: NotificationConfigurationStatus.mute, changeAt: null)");
    }

    void textForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void gameWithoutBackground()
    {
        GameData game{QStringLiteral("g1"),
                      QStringLiteral("Doom"),
                      QStringLiteral("doom"),
                      42,
                      {PlatformId::pc, PlatformId::xboxSeries},
                      std::nullopt,
                      {},
                      QStringLiteral("d"),
                      QDateTime::fromSecsSinceEpoch(0)};
        // Nine fields less the unset background. The JSON below keeps all nine, with background as
        // null.
        QCOMPARE(game.toColumns().size(), 8);
        // The same two platforms are written in two ways: the column holds the ids 4 and 186, the
        // JSON the indexes 0 and 16. A match's single platform column, in contrast, holds the
        // index.
        QCOMPARE(game.toColumns().at(4).second, SqlValue(QStringLiteral("[4,186]")));
        const QJsonObject json = game.toJson();
        QCOMPARE(json.size(), 9);
        QCOMPARE(json.value(QStringLiteral("background")), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.value(QStringLiteral("apiId")), QJsonValue(42));
        QCOMPARE(json.value(QStringLiteral("platforms")), QJsonValue(QJsonArray{0, 16}));
    }

    void rowsReadBackFromTheStoreEqualTheirWrites()
    {
        TempStore store;
        const MatchData row = sampleMatch();
        // Names, placeholders and values all come from toColumns(), so the nth mark receives the
        // nth value. The table name is quoted because MATCH is an SQL keyword in SQLite. The row
        // is captured by value, so the function does not depend on the local variable's lifetime.
        auto write = [row](StoreSession &s) {
            s.execute(QStringLiteral("INSERT INTO \"match\" (") + columnList(row.toColumns())
                          + QStringLiteral(") VALUES (") + placeholders(row.toColumns().size()) + QLatin1Char(')'),
                      values(row.toColumns()));
        };
        wait(store.db().write({QStringLiteral("match")}, write));
        auto read = [](StoreSession &s) { return s.selectRow(MatchTable()); };
        const auto back = wait(store.db().read(read));
        // Must come before the dereference below, since the result is empty when no row was found.
        QVERIFY(back);
        // Equality covers the time flag, so the dates have to come back as local times, and the
        // two omitted columns have to come back as null.
        QVERIFY(*back == row);
    }

    void localChatSummaryJson()
    {
        const UserData user{QStringLiteral("u2"),     QStringLiteral("Ana"), QStringLiteral("ana"),
                            QStringLiteral("t"),      QStringLiteral("i"),   QDateTime::fromSecsSinceEpoch(10),
                            SubscriptionStatus::trial};
        ChatMessageData message{QStringLiteral("x1"),  ChatMessageStatus::read,
                                QStringLiteral("hi"),  QStringLiteral("c1"),
                                QStringLiteral("u2"),  QDateTime::fromSecsSinceEpoch(20),
                                std::nullopt,          std::nullopt,
                                ChatMessageType::user, SendState::pending};
        const LocalChatSummary summary{user, 3, message};
        const QJsonObject json = summary.toJson();
        QCOMPARE(json.size(), 3);
        QCOMPARE(json.value(QStringLiteral("unreadCount")), QJsonValue(3));
        // The nested objects must be exactly what the parts write by themselves, so a change in
        // UserData or ChatMessageData carries over to the summary.
        QCOMPARE(json.value(QStringLiteral("user")).toObject(), user.toJson());
        QCOMPARE(json.value(QStringLiteral("message")).toObject(), message.toJson());
        // An enum is written as its index here too: trial is 1.
        QCOMPARE(json.value(QStringLiteral("user")).toObject().value(QStringLiteral("subscriptionStatus")),
                 QJsonValue(1));
        QCOMPARE(json.value(QStringLiteral("message")).toObject().value(QStringLiteral("parentMessage")),
                 QJsonValue(QJsonValue::Null));

        // The message comes first in this type, while LocalChatSummary starts with the user.
        const ChatMessageWithUser withUser{message, user};
        QCOMPARE(withUser.message.id, QStringLiteral("x1"));
        QCOMPARE(withUser.user.id, QStringLiteral("u2"));
    }

private:
    static QString columnList(const ColumnValues &columns)
    {
        QStringList names;
        for (const auto &[name, value] : columns)
            names << quoted(name);
        return names.join(QStringLiteral(", "));
    }
    // A count of 3 gives "?, ?, ?" and a count of 0 gives an empty text.
    static QString placeholders(qsizetype count)
    {
        QStringList marks;
        for (qsizetype i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        return marks.join(QStringLiteral(", "));
    }
    // Has to keep the order of columnList(), because the values are bound by position and the
    // names are dropped here.
    static QList<SqlValue> values(const ColumnValues &columns)
    {
        QList<SqlValue> result;
        for (const auto &[name, value] : columns)
            result << value;
        return result;
    }
};

// Runs with a core application only, so the row tests need no display.
QTEST_GUILESS_MAIN(TestRows)
#include "test_rows.moc"
