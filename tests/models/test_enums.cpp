/*
 * Pins the numbers and names by which enum values are stored and sent. A table built once from
 * hand-written lists records what the enum helpers return beside what they should return, and two
 * data-driven tests compare the halves. Further tests cover PlatformId, which has both an index
 * and a separate RAWG id, and the conversions that throw. The last group sends single codes
 * through the JSON models to show which keys fall back to a default and which raise an error, and
 * of what class.
 */
#include "model_test_support.h"

#include "models/enums.h"
#include "models/platform_catalogue.h"

#include <QTest>

#include <vector>

namespace {

// One enum value with its actual and expected results side by side. The results are worked out
// while the type is still known, so the test that reads the row handles plain integers and text
// and needs no template.
struct ValueRow {
    QString name;
    int index;
    int expectedIndex;
    QString text;
    QString expectedText;
    QString textAtIndex;
};

// Facts about an enumeration as a whole. The two flags record whether the indexes just outside the
// range, -1 and the expected count, were refused.
struct EnumRow {
    QString typeName;
    int count;
    int expectedCount;
    bool belowRangeThrows;
    bool aboveRangeThrows;
};

// Turns the outcome of a look-up into a bool that can be kept in a table. Only ModelRangeError
// counts as a refusal; another exception passes through to the caller. E appears in no parameter,
// so callers must name it.
template<class E>
bool throwsRangeError(int index)
{
    try {
        enumAtIndex<E>(index);
    } catch (const ModelRangeError &) {
        return true;
    }
    return false;
}

// Collects rows for enumerations of different types in two plain vectors. Nothing is compared
// here: add only records, and the tests do the judging, so one wrong value gives one failed row.
struct EnumTable {
    std::vector<ValueRow> values;
    std::vector<EnumRow> enums;

    // `expected` is the declaration order the wire and the store rely on.
    template<class E>
    void add(const char *typeName, std::initializer_list<std::pair<E, const char *>> expected)
    {
        // Counts through the list and so supplies the expected index of each value. For
        // MatchStatus::running it is 1, and both enumIndex and the text found at index 1 have to
        // agree with that.
        int position = 0;
        for (const auto &[value, valueName] : expected) {
            // enumText is expected to give the type and the value joined by a dot, as in
            // "MatchStatus.running".
            const QString expectedText = QLatin1String(typeName) + QLatin1Char('.') + QLatin1String(valueName);
            values.push_back({expectedText, enumIndex(value), position, enumText(value), expectedText,
                              enumText(enumAtIndex<E>(position))});
            ++position;
        }
        // After the loop position is the number of listed values and also the first index past the
        // end. With four values listed, 4 must throw. If the enumeration had a fifth value, the
        // count would differ and index 4 would be accepted, so both checks would show it.
        enums.push_back({QLatin1String(typeName), enumCount<E>(), position, throwsRangeError<E>(-1),
                         throwsRangeError<E>(position)});
    }
};

const EnumTable &enumTable()
{
    // The lambda runs once, on the first call, and the finished table is const from then on. Each
    // data function goes through the same rows.
    static const EnumTable table = [] {
        EnumTable t;
        using MS = MatchStatus;
        t.add<MS>("MatchStatus",
                  {{MS::waiting, "waiting"},
                   {MS::running, "running"},
                   {MS::finished, "finished"},
                   {MS::cancelled, "cancelled"}});
        using CMS = ChatMessageStatus;
        t.add<CMS>(
            "ChatMessageStatus",
            {{CMS::sent, "sent"}, {CMS::delivered, "delivered"}, {CMS::read, "read"}, {CMS::deleted, "deleted"}});
        using CMT = ChatMessageType;
        t.add<CMT>("ChatMessageType", {{CMT::user, "user"}, {CMT::group, "group"}, {CMT::match, "match"}});
        using NT = NotificationType;
        t.add<NT>("NotificationType",
                  {{NT::system, "system"}, {NT::request, "request"}, {NT::matchInvitation, "matchInvitation"}});
        using FS = FriendshipStatus;
        // The order matters beyond this table: the "status" of a Friendship falls back to broke,
        // index 1, while the other fallback keys tested in readerCodes go to index 0.
        t.add<FS>("FriendshipStatus", {{FS::alive, "alive"}, {FS::broke, "broke"}});
        using CS = ConnectionStatus;
        t.add<CS>("ConnectionStatus",
                  {{CS::none, "none"},
                   {CS::requestSent, "requestSent"},
                   {CS::requestReceived, "requestReceived"},
                   {CS::partner, "partner"},
                   {CS::blocked, "blocked"}});
        using UA = UserAvailability;
        t.add<UA>("UserAvailability", {{UA::everyone, "everyone"}, {UA::partners, "partners"}, {UA::no, "no"}});
        using SS = SubscriptionStatus;
        t.add<SS>("SubscriptionStatus",
                  {{SS::free, "free"}, {SS::trial, "trial"}, {SS::active, "active"}, {SS::expired, "expired"}});
        using PI = PlatformId;
        // The positions, 0 for pc to 16 for xboxSeries, are indexes and not RAWG ids. A value
        // inserted in the middle would move every later index and change the meaning of indexes
        // already stored.
        t.add<PI>("PlatformId",
                  {{PI::pc, "pc"},
                   {PI::mobile, "mobile"},
                   {PI::playstation2, "playstation2"},
                   {PI::playstation3, "playstation3"},
                   {PI::playstation4, "playstation4"},
                   {PI::playstation5, "playstation5"},
                   {PI::psVita, "psVita"},
                   {PI::psp, "psp"},
                   {PI::ds, "ds"},
                   {PI::threeDs, "threeDs"},
                   {PI::wii, "wii"},
                   {PI::wiiU, "wiiU"},
                   {PI::switch1, "switch1"},
                   {PI::xboxOld, "xboxOld"},
                   {PI::xbox360, "xbox360"},
                   {PI::xboxOne, "xboxOne"},
                   {PI::xboxSeries, "xboxSeries"}});
        t.add<ReportType>("ReportType", {{ReportType::spam, "spam"}, {ReportType::childAbuse, "childAbuse"}});
        using AT = AttachmentType;
        t.add<AT>("AttachmentType",
                  {{AT::video, "video"},
                   {AT::image, "image"},
                   {AT::audio, "audio"},
                   {AT::document, "document"},
                   {AT::poll, "poll"}});
        using NCS = NotificationConfigurationStatus;
        t.add<NCS>("NotificationConfigurationStatus",
                   {{NCS::enabled, "enabled"}, {NCS::mute, "mute"}, {NCS::mentions, "mentions"}});
        using NCT = NotificationConfigurationType;
        t.add<NCT>("NotificationConfigurationType",
                   {{NCT::chatMessage, "chatMessage"},
                    {NCT::userChat, "userChat"},
                    {NCT::userInvitations, "userInvitations"}});
        using CRS = ConnectionRequestStatus;
        t.add<CRS>("ConnectionRequestStatus",
                   {{CRS::pending, "pending"}, {CRS::accepted, "accepted"}, {CRS::rejected, "rejected"}});
        t.add<BugReportType>("BugReportType", {{BugReportType::appBug, "appBug"}, {BugReportType::other, "other"}});
        using RS = ReportStatus;
        // The texts must equal what enumText returns letter for letter, "unredReview" included, so
        // a renamed value has to be changed in both places.
        t.add<RS>(
            "ReportStatus",
            {{RS::open, "open"}, {RS::unredReview, "unredReview"}, {RS::rejected, "rejected"}, {RS::closed, "closed"}});
        using MFT = MatchesFilterType;
        t.add<MFT>("MatchesFilterType", {{MFT::all, "all"}, {MFT::created, "created"}, {MFT::joined, "joined"}});
        // With a single value the only valid index is 0, and index 1 already has to throw.
        t.add<SortType>("SortType", {{SortType::desc, "desc"}});
        t.add<MatchesSortBy>("MatchesSortBy", {{MatchesSortBy::date, "date"}});
        using PGS = PlatformGamesStatus;
        t.add<PGS>("PlatformGamesStatus",
                   {{PGS::initial, "initial"}, {PGS::success, "success"}, {PGS::failure, "failure"}});
        return t;
    }();
    return table;
}

} // namespace

class TestEnums : public QObject
{
    Q_OBJECT

private slots:
    void valueIndexesAndTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("textAtIndex");
        for (const ValueRow &row : enumTable().values) {
            // The row name is the expected text, such as "PlatformId.wii". It includes the type
            // because value names like "rejected" occur in more than one enumeration.
            QTest::newRow(qPrintable(row.name))
                << row.index << row.expectedIndex << row.text << row.expectedText << row.textAtIndex;
        }
    }

    void valueIndexesAndTexts()
    {
        QFETCH(int, index);
        QFETCH(int, expectedIndex);
        QFETCH(QString, text);
        QFETCH(QString, expectedText);
        QFETCH(QString, textAtIndex);
        QCOMPARE(index, expectedIndex);
        QCOMPARE(text, expectedText);
        QCOMPARE(textAtIndex, expectedText);
    }

    // Adds one row per enumeration, where the test above has one per value. A missing or surplus
    // value shows up here even when all the listed values are right.
    void enumerationSizesAndRange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("belowRangeThrows");
        QTest::addColumn<bool>("aboveRangeThrows");
        for (const EnumRow &row : enumTable().enums) {
            QTest::newRow(qPrintable(row.typeName))
                << row.count << row.expectedCount << row.belowRangeThrows << row.aboveRangeThrows;
        }
    }

    void enumerationSizesAndRange()
    {
        QFETCH(int, count);
        QFETCH(int, expectedCount);
        QFETCH(bool, belowRangeThrows);
        QFETCH(bool, aboveRangeThrows);
        QCOMPARE(count, expectedCount);
        QVERIFY(belowRangeThrows);
        QVERIFY(aboveRangeThrows);
    }

    // Equals the number of add calls in enumTable, so a call dropped by mistake is noticed. Adding
    // an enumeration means raising it.
    void everyEnumerationIsListed() { QCOMPARE(enumTable().enums.size(), std::size_t(20)); }

    // A stored or sent index is 64 bits wide: beyond 32 bits it must not wrap to a valid one.
    void indexBeyond32BitsIsOutOfRange()
    {
        // The cast comes before the shift because shifting a 32-bit int by 32 is undefined. Cut to
        // 32 bits, this value would be 0, the valid index of pc.
        QVERIFY_THROWS_EXCEPTION(ModelRangeError, enumAtIndex<PlatformId>(qint64(1) << 32));
        // Cut to 32 bits this would be 1, which is running; the negative value below would be 0,
        // which is waiting. Checking the range after a narrowing conversion would accept both.
        QVERIFY_THROWS_EXCEPTION(ModelRangeError, enumAtIndex<MatchStatus>((qint64(1) << 32) + 1));
        QVERIFY_THROWS_EXCEPTION(ModelRangeError, enumAtIndex<MatchStatus>(-(qint64(1) << 32)));
    }

    void platformIdsCarryRawgIds_data()
    {
        QTest::addColumn<PlatformId>("platform");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("catalogueName");
        using PI = PlatformId;
        // Each row holds the index, the RAWG id and the catalogue name. Only xbox360 has the same
        // number, 14, for index and id. Elsewhere a mix-up gives a wrong and often valid platform:
        // 4 is the id of pc but the index of playstation4.
        const std::initializer_list<std::tuple<PI, int, int, const char *>> rows{
            {PI::pc, 0, 4, "PC"},
            {PI::mobile, 1, 21, "Mobile"},
            {PI::playstation2, 2, 15, "PlayStation 2"},
            {PI::playstation3, 3, 16, "PlayStation 3"},
            {PI::playstation4, 4, 18, "PlayStation 4"},
            {PI::playstation5, 5, 187, "PlayStation 5"},
            {PI::psVita, 6, 19, "PlayStation Vita"},
            {PI::psp, 7, 17, "PlayStation Portable"},
            {PI::ds, 8, 9, "Nintendo DS"},
            {PI::threeDs, 9, 8, "Nintendo 3DS"},
            {PI::wii, 10, 11, "Nintendo Wii"},
            {PI::wiiU, 11, 10, "Nintendo WiiU"},
            {PI::switch1, 12, 7, "Nintendo Switch"},
            {PI::xboxOld, 13, 80, "Xbox Classic"},
            {PI::xbox360, 14, 14, "Xbox 360"},
            {PI::xboxOne, 15, 1, "Xbox One"},
            {PI::xboxSeries, 16, 186, "Xbox Series"},
        };
        for (const auto &[platform, index, id, name] : rows)
            QTest::newRow(qPrintable(enumText(platform))) << platform << index << id << QString::fromLatin1(name);
    }

    void platformIdsCarryRawgIds()
    {
        QFETCH(PlatformId, platform);
        QFETCH(int, index);
        QFETCH(int, id);
        QFETCH(QString, catalogueName);
        QCOMPARE(enumIndex(platform), index);
        QCOMPARE(rawgId(platform), id);
        // The look-up is tested in both directions, so no two platforms can share an id: one of
        // their rows would then get the wrong platform back.
        QCOMPARE(platformIdFromId(id), platform);
        QCOMPARE(platformInfoForRawgId(id).name, catalogueName);
    }

    // None of these numbers is the id of a listed platform. Three of them, 3, 0 and 2, are valid
    // indexes, so a look-up that took the number for an index would succeed and fail the test.
    void platformIdFromUnknownIdFails_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("3") << 3;
        QTest::newRow("0") << 0;
        QTest::newRow("-4") << -4;
        QTest::newRow("2 (a family id)") << 2;
        QTest::newRow("999") << 999;
    }

    void platformIdFromUnknownIdFails()
    {
        QFETCH(int, id);
        try {
            platformIdFromId(id);
            QFAIL("look-up succeeded");
        } catch (const ModelStateError &error) {
            // The class and part of the wording are both checked. The game reader reports the same
            // "no matching element" text for an unknown platform id.
            QVERIFY2(error.message().contains("no matching element"), qPrintable(error.message()));
        }
    }

    void chatMessageTypeFromInt_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expectedIndex"); // -1: fails
        QTest::newRow("0 user") << 0 << 0;
        QTest::newRow("1 group") << 1 << 1;
        QTest::newRow("2 match") << 2 << 2;
        QTest::newRow("3") << 3 << -1;
        QTest::newRow("-1") << -1 << -1;
        QTest::newRow("100") << 100 << -1;
    }

    void chatMessageTypeFromInt()
    {
        QFETCH(int, code);
        QFETCH(int, expectedIndex);
        if (expectedIndex >= 0) {
            // The leading :: is needed. Inside this slot the bare name means the slot itself,
            // which hides the free function under test.
            QCOMPARE(enumIndex(::chatMessageTypeFromInt(code)), expectedIndex);
            return;
        }
        try {
            ::chatMessageTypeFromInt(code);
            QFAIL("conversion succeeded");
        } catch (const ModelArgumentError &error) {
            // This direct conversion is strict and names the code it refused. Reading the same
            // kind of code from a ChatMessage is lenient: there a type of 7 becomes 0.
            QCOMPARE(error.message(), QStringLiteral("Invalid ChatMessageType integer value: %1").arg(code));
        }
    }

    // enumName gives the bare value name, "all", where enumText would give
    // "MatchesFilterType.all".
    void matchesFilterTypeTravelsAsName()
    {
        QCOMPARE(enumName(MatchesFilterType::all), QStringLiteral("all"));
        QCOMPARE(enumName(MatchesFilterType::created), QStringLiteral("created"));
        QCOMPARE(enumName(MatchesFilterType::joined), QStringLiteral("joined"));
    }

    // The readers of the JSON models: fallbacks, and the four enums that fail instead.
    void readerCodes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("errorClass"); // empty: the read succeeds
        QTest::addColumn<QJsonValue>("written");

        // Starts from the codec's valid object and changes one key, so the result of the read can
        // be put down to that key.
        const auto set = [](const QString &model, const char *key, const QJsonValue &value) {
            return withValue(codecNamed(model).valid(), QLatin1String(key), value);
        };
        const auto unset = [](const QString &model, const char *key) {
            return withoutKey(codecNamed(model).valid(), QLatin1String(key));
        };
        // An empty error class marks a row that must read. The last argument is what the writer
        // gives back, which shows the value the reader settled on.
        const auto ok = [](const char *row, const QString &model, const QJsonObject &json, const char *key,
                           const QJsonValue &written) {
            QTest::newRow(row) << model << json << QString::fromLatin1(key) << QString() << written;
        };
        const auto fails = [](const char *row, const QString &model, const QJsonObject &json, const char *key,
                              const char *errorClass) {
            QTest::newRow(row) << model << json << QString::fromLatin1(key) << QString::fromLatin1(errorClass)
                               << QJsonValue();
        };

        const QString profile = "UserProfile";
        ok("availability 2 is no", profile, set(profile, "availability", 2), "availability", 2);
        // A whole number counts as an integer even when given as 2.0. The next rows show what does
        // not count: text, an absent key, null, a number out of range, a fraction and a bool all
        // become 0.
        ok("availability 2.0 is no", profile, set(profile, "availability", 2.0), "availability", 2);
        ok("availability text 2 falls back", profile, set(profile, "availability", "2"), "availability", 0);
        ok("availability absent falls back", profile, unset(profile, "availability"), "availability", 0);
        ok("availability null falls back", profile, set(profile, "availability", QJsonValue::Null), "availability", 0);
        ok("availability 3 falls back", profile, set(profile, "availability", 3), "availability", 0);
        ok("availability 1.5 falls back", profile, set(profile, "availability", 1.5), "availability", 0);
        ok("availability true falls back", profile, set(profile, "availability", true), "availability", 0);
        ok("subscription 3 is expired", profile, set(profile, "subscription_status", 3), "subscription_status", 3);
        ok("subscription 4 falls back", profile, set(profile, "subscription_status", 4), "subscription_status", 0);

        const QString user = "PublicUser";
        ok("connection 4 is blocked", user, set(user, "connection", 4), "connection", 4);
        ok("connection 5 falls back", user, set(user, "connection", 5), "connection", 0);
        ok("connection text falls back", user, set(user, "connection", "3"), "connection", 0);
        ok("public subscription -1 falls back", user, set(user, "subscription_status", -1), "subscription_status", 0);

        const QString match = "Match";
        ok("match status 3 is cancelled", match, set(match, "status", 3), "status", 3);
        ok("match status 4 falls back", match, set(match, "status", 4), "status", 0);
        ok("match status absent falls back", match, unset(match, "status"), "status", 0);

        const QString message = "ChatMessage";
        ok("message type 1 is group", message, set(message, "type", 1), "type", 1);
        ok("message type 7 falls back", message, set(message, "type", 7), "type", 0);
        ok("message status 3 is deleted", message, set(message, "status", 3), "status", 3);
        ok("message status -1 falls back", message, set(message, "status", -1), "status", 0);

        const QString friendship = "Friendship";
        ok("friendship 0 is alive", friendship, set(friendship, "status", 0), "status", 0);
        ok("friendship 1 is broke", friendship, set(friendship, "status", 1), "status", 1);
        // The fallback here is broke, index 1. That makes the text "0" row below telling: the
        // result must be 1, so the text was not converted to a number and read as alive.
        ok("friendship 5 falls back to broke", friendship, set(friendship, "status", 5), "status", 1);
        ok("friendship absent falls back to broke", friendship, unset(friendship, "status"), "status", 1);
        ok("friendship text 0 falls back to broke", friendship, set(friendship, "status", "0"), "status", 1);

        const QString report = "UserReport";
        ok("report 1 is child abuse", report, set(report, "type", 1), "type", 1);
        ok("report 2 falls back", report, set(report, "type", 2), "type", 0);
        ok("report absent falls back", report, unset(report, "type"), "type", 0);

        const QString notification = "UserNotification";
        ok("notification 2 is match invitation", notification, set(notification, "type", 2), "type", 2);
        ok("notification 0.0 is system", notification, set(notification, "type", 0.0), "type", 0);
        // The class of the error depends on the kind of fault. A code that matches no value gives
        // ModelStateError, and so does text; an absent key gives ModelTypeError.
        fails("notification 3 fails", notification, set(notification, "type", 3), "type", "ModelStateError");
        fails("notification text fails", notification, set(notification, "type", "2"), "type", "ModelStateError");
        fails("notification absent fails", notification, unset(notification, "type"), "type", "ModelTypeError");

        const QString bug = "BugReport";
        ok("bug type 0 is app bug", bug, set(bug, "type", 0), "type", 0);
        // The enums of BugReport are read by index and fail differently from the notification
        // type: a number out of range gives ModelRangeError, while text or a fraction gives
        // ModelTypeError.
        fails("bug type 2 fails", bug, set(bug, "type", 2), "type", "ModelRangeError");
        fails("bug type text fails", bug, set(bug, "type", "1"), "type", "ModelTypeError");
        ok("bug status 1 is unred review", bug, set(bug, "status", 1), "status", 1);
        fails("bug status 4 fails", bug, set(bug, "status", 4), "status", "ModelRangeError");
        fails("bug status 1.5 fails", bug, set(bug, "status", 1.5), "status", "ModelTypeError");

        const QString game = "Game";
        // Platforms travel as RAWG ids, so 186 is accepted although the highest index is 16, and 3
        // is refused although it is a valid index.
        ok("game platform 186 is series", game, set(game, "platforms", QJsonArray{186}), "platforms", QJsonArray{186});
        fails("game platform 3 fails", game, set(game, "platforms", QJsonArray{3}), "platforms", "ModelStateError");
        ok("match platform 80 travels as 80", match, set(match, "platform", 80), "platform", 80);
        fails("match platform 3 fails", match, set(match, "platform", 3), "platform", "ModelStateError");
    }

    void readerCodes()
    {
        QFETCH(QString, model);
        QFETCH(QJsonObject, json);
        QFETCH(QString, key);
        QFETCH(QString, errorClass);
        QFETCH(QJsonValue, written);
        try {
            // Reading and writing happen in one step, so the check sees only the output. A
            // fallback must be written out: a key left out would give an undefined value, which is
            // not equal to 0.
            const QJsonObject output = codecNamed(model).readWrite(json);
            QVERIFY2(errorClass.isEmpty(), "read succeeded");
            QCOMPARE(output.value(key), written);
        } catch (const ModelError &error) {
            QVERIFY2(!errorClass.isEmpty(), qPrintable(error.message()));
            QCOMPARE(errorClassName(error), errorClass);
            // Besides its class, the error must name the faulty key in quotes, so that a message
            // about some other key does not pass.
            QVERIFY2(error.message().contains('"' + key + '"'), qPrintable(error.message()));
        }
    }

    // Follows one platform through its three forms: id 80 arrives, the enum value has index 13,
    // and 80 is sent again. Sending the index by mistake would give 13, which no listed platform
    // has as its id.
    void matchPlatformIsStoredAsIndexAndSentAsId()
    {
        const Match match = Match::fromJson(fixtures::match());
        QCOMPARE(match.platform, PlatformId::xboxOld);
        QCOMPARE(enumIndex(match.platform), 13);
        QCOMPARE(enumAtIndex<PlatformId>(13), PlatformId::xboxOld);
        QCOMPARE(match.toJson().value("platform").toInt(), 80);
    }
};

// As the class is defined in this source file, the moc code for it is included after it, where the
// full definition is known.
TERVALIN_MODELS_TEST_MAIN(TestEnums)
#include "test_enums.moc"
