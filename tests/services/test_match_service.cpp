/*
 * Checks the match service against a scripted REST server: what each call sends, what it returns,
 * how it fails and what it may write to a log. Each named operation is a coroutine with fixed
 * arguments, and the reply rows, the style table and the special tests look it up by name.
 * Expected models are made by reading a fixture and writing it again, so both sides have the same
 * form. Secret setup keys and room tokens get tests of their own, with both the application log
 * and the HTTP log captured. The shared fixture is reset before each test, which matters because
 * some tests change its stored token.
 */
#include "models/model_test_support.h"
#include "services/match_service.h"
#include "services/service_test_kit.h"

#include <QThread>

using namespace kit;

namespace {

struct MatchFixture : RestFixture {
    // Built after the base class and given its storage, so a test that changes the stored values
    // changes what the service reads.
    MatchService service{storage};
};

using Op = Operation<MatchFixture>;

// The values reappear as JSON text in the createMatch row, so the two must be changed together.
CreateMatchRequest createRequest()
{
    CreateMatchRequest request;
    request.title = QStringLiteral("Friday");
    request.description = QStringLiteral("Casual");
    // Given in UTC, so the text sent is 2024-05-03T20:00:00.000Z whatever the time zone of the
    // machine.
    request.date = QDateTime(QDate(2024, 5, 3), QTime(20, 0), Qt::UTC);
    request.inviteds = {QStringLiteral("u2"), QStringLiteral("u3")};
    request.game = 11859;
    request.platform = 186;
    request.duration = 90;
    request.lanEnabled = true;
    return request;
}

const std::map<QString, Op> &operations()
{
    static const std::map<QString, Op> table{
        {"getMatchPath",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             // This argument is a piece of path and not an id: its slash stays a slash, giving
             // /api/match/latest-games/4. The next operation asks for the same address but reads
             // the reply as models.
             co_return toJsonValue(co_await f.service.getMatchPath(QStringLiteral("latest-games/4")));
         }},
        {"getLatestGames",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(co_await f.service.getLatestGames(4));
         }},
        {"getMatchInfo",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             // An id, unlike the path above, must stay one segment: m/1?x leaves as m%2F1%3Fx and
             // starts no query.
             co_return toJsonValue(co_await f.service.getMatchInfo(QStringLiteral("m/1?x")));
         }},
        {"syncMatchesFrom",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(
                 co_await f.service.syncMatchesFrom(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)));
         }},
        {"createMatch",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(co_await f.service.createMatch(createRequest().toJson()));
         }},
        {"getNetbirdKey",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(co_await f.service.getNetbirdKey(QStringLiteral("m1")));
         }},
        {"getMatchesByPlatformAndGame",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             // The game comes first in the call but last in the address: platform 186, then g%201,
             // and the 20 goes into the query as skip.
             co_return toJsonValue(
                 co_await f.service.getMatchesByPlatformAndGame(QStringLiteral("g 1"), PlatformId::xboxSeries, 20));
         }},
        {"getMatches",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             MatchesQuery query;
             // Only the type is set, so the row for this operation also fixes the defaults: newest
             // first by date, ten at a time and no cursor.
             query.type = MatchesFilterType::joined;
             co_return toJsonValue(co_await f.service.getMatches(query));
         }},
        {"getMatches with cursor",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             MatchesQuery query;
             query.type = MatchesFilterType::created;
             // Ten is the default as well, so the cursor and the type are what set this query
             // apart from the one above.
             query.limit = 10;
             query.cursor = QStringLiteral("m9");
             co_return toJsonValue(co_await f.service.getMatches(query));
         }},
        {"getPlatformGames",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             // The page comes first and the platform second. The page goes out as it is, so page 2
             // gives skip=2 and is not multiplied by the limit of 9.
             co_return toJsonValue(co_await f.service.getPlatformGames(2, 4));
         }},
        {"getPlayerGamesPlatforms",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(co_await f.service.getPlayerGamesPlatforms());
         }},
        {"cancelMatch",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(co_await f.service.cancelMatch(QStringLiteral("m1")));
         }},
        {"joinLiveRoom",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(
                 co_await f.service.joinLiveRoom(JoinLiveRoomRequest{QStringLiteral("m1"), true, true}));
         }},
        {"updateMatch",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             // The date is in milliseconds since 1970: 1714557600000 is 10:00 UTC on 1 May 2024.
             UpdateMatchRequest request{QStringLiteral("New title"), QStringLiteral("New text"), 1714557600000};
             co_return toJsonValue(co_await f.service.updateMatch(QStringLiteral("m1"), request));
         }},
        {"joinMatch",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(co_await f.service.joinMatch(QStringLiteral("m1")));
         }},
        {"blockUser",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(
                 co_await f.service.blockUser(MatchUserBody{QStringLiteral("m1"), QStringLiteral("u2")}));
         }},
        {"unblockUser",
         [](MatchFixture &f) -> QCoro::Task<QJsonValue> {
             co_return toJsonValue(
                 co_await f.service.unblockUser(MatchUserBody{QStringLiteral("m1"), QStringLiteral("u2")}));
         }},
    };
    return table;
}

// Lists how each operation is expected to fail. The names are the plain ones, so the variant of
// getMatches with a cursor has no entry of its own and counts under getMatches.
const QList<std::pair<QString, StyleCase>> &styleTable()
{
    using L = AppLogger::Level;
    static const QList<std::pair<QString, StyleCase>> table{
        {"getMatchPath", {Style::networkAnswer, false, false, "MatchService: request failed", L::warning}},
        {"getLatestGames", {Style::thrownNetworkMap, true, false, "MatchService: latest games failed", L::error}},
        {"getMatchInfo", {Style::pass}},
        {"syncMatchesFrom", {Style::pass}},
        {"createMatch", {Style::answerMap, true, false, "MatchService: match creation failed", L::warning}},
        {"getNetbirdKey", {Style::noKey}},
        {"getMatchesByPlatformAndGame", {Style::pass}},
        {"getMatches", {Style::logAndPass, true, false, "Error in MatchService.getMatches: ", L::warning}},
        {"getPlatformGames", {Style::wrapFetch}},
        {"getPlayerGamesPlatforms", {Style::pass}},
        {"cancelMatch", {Style::pass, false}},
        {"joinLiveRoom", {Style::logAndPass, true, false, "MatchService: joining the live room failed", L::error}},
        {"updateMatch", {Style::pass}},
        {"joinMatch", {Style::pass, false}},
        {"blockUser", {Style::logAndPass, true, false, "MatchService: block failed", L::error}},
        {"unblockUser", {Style::logAndPass, true, false, "MatchService: unblock failed", L::error}},
    };
    return table;
}

QJsonArray arrayOf(const QJsonObject &element)
{
    return QJsonArray{element};
}

// The function passed in does both the reading and the writing. This wrapper turns its object into
// a QJsonValue, the type the result column needs.
QJsonValue roundTrip(const QJsonObject &json, QJsonObject (*write)(const QJsonObject &))
{
    return write(json);
}

// This helper and the three after it give the expected form of a model. Fields that the model does
// not keep drop out on both sides of the comparison.
QJsonObject matchWritten(const QJsonObject &json)
{
    return Match::fromJson(json).toJson();
}
QJsonObject summaryWritten(const QJsonObject &json)
{
    return GameSummary::fromJson(json).toJson();
}
QJsonObject countWritten(const QJsonObject &json)
{
    return GameWithMatchCount::fromJson(json).toJson();
}
QJsonObject platformWritten(const QJsonObject &json)
{
    return PlatformWithGames::fromJson(json).toJson();
}

} // namespace

class TestMatchService : public QObject
{
    Q_OBJECT

private:
    MatchFixture m_f;

private slots:
    // If the server cannot start, Qt Test runs none of the test functions, so they do not fail one
    // by one for the same reason.
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    void sendsEachOperationAndReadsItsReply_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QJsonValue>("result");

        // Undefined marks rows whose request has no body, which is not the same as a body of JSON
        // null.
        const QJsonValue none(QJsonValue::Undefined);
        const QJsonArray matches = arrayOf(fixtures::match());
        // The server sends the fixture as it is, while the result is expected in the form the
        // model writes; hence two lists.
        const QJsonValue matchList = QJsonArray{matchWritten(fixtures::match())};
        const QJsonObject raw{{"ok", true}, {"n", 2}};

        // clang-format off
        QTest::newRow("getMatchPath") << "getMatchPath" << ScriptedReply::json(raw) << QByteArray("GET")
                                      << "/api/match/latest-games/4" << "" << storedBearer << none << QJsonValue(raw);
        QTest::newRow("getLatestGames") << "getLatestGames" << ScriptedReply::json(arrayOf(fixtures::gameSummary()))
                                        << QByteArray("GET") << "/api/match/latest-games/4" << "" << storedBearer << none
                                        << QJsonValue(QJsonArray{summaryWritten(fixtures::gameSummary())});
        // No bearer is expected here, nor for the read by platform and game below: these two go
        // out without the stored token.
        QTest::newRow("getMatchInfo") << "getMatchInfo" << ScriptedReply::json(fixtures::match()) << QByteArray("GET")
                                      << "/api/match/info/m%2F1%3Fx" << "" << QByteArray() << none
                                      << roundTrip(fixtures::match(), matchWritten);
        QTest::newRow("syncMatchesFrom") << "syncMatchesFrom" << ScriptedReply::json(matches) << QByteArray("GET")
                                         << "/api/match/sync-from" << "date=2024-05-01T10%3A00%3A00.000Z" << storedBearer
                                         << none << matchList;
        // The body is written out in full instead of being taken from createRequest(), so a
        // renamed key or a changed date form shows up.
        QTest::newRow("createMatch") << "createMatch" << ScriptedReply::json(QJsonObject{{"_id", "m5"}})
                                     << QByteArray("POST") << "/api/match/create" << "" << storedBearer
                                     << QJsonValue(kit::parse("{\"title\":\"Friday\",\"description\":\"Casual\",\"date\":\"2024-05-03T20:00:00.000Z\",\"inviteds\":[\"u2\",\"u3\"],\"game\":11859,\"platform\":186,\"duration\":90,\"lanEnabled\":true}"))
                                     << QJsonValue(QJsonObject{{"_id", "m5"}});
        // The result is the bare key text, not the object it came in.
        QTest::newRow("getNetbirdKey") << "getNetbirdKey" << ScriptedReply::json(QJsonObject{{"setupKey", "SK-1"}})
                                       << QByteArray("GET") << "/api/match/netbird-key/m1" << "" << storedBearer << none
                                       << QJsonValue("SK-1");
        QTest::newRow("getMatchesByPlatformAndGame")
            << "getMatchesByPlatformAndGame" << ScriptedReply::json(matches) << QByteArray("GET")
            << "/api/match/by-platform-and-game/186/g%201" << "skip=20" << QByteArray() << none << matchList;
        QTest::newRow("getMatches") << "getMatches" << ScriptedReply::json(matches) << QByteArray("GET")
                                    << "/api/match/player-matches" << "type=joined&sort=desc&limit=10&sortBy=date"
                                    << storedBearer << none << matchList;
        QTest::newRow("getMatches with cursor")
            << "getMatches with cursor" << ScriptedReply::json(matches) << QByteArray("GET") << "/api/match/player-matches"
            << "type=created&sort=desc&limit=10&sortBy=date&cursor=m9" << storedBearer << none << matchList;
        QTest::newRow("getPlatformGames") << "getPlatformGames" << ScriptedReply::json(arrayOf(fixtures::gameWithMatchCount()))
                                          << QByteArray("GET") << "/api/match/platform" << "platform=4&skip=2&limit=9"
                                          << storedBearer << none
                                          << QJsonValue(QJsonArray{countWritten(fixtures::gameWithMatchCount())});
        QTest::newRow("getPlayerGamesPlatforms")
            << "getPlayerGamesPlatforms" << ScriptedReply::json(arrayOf(fixtures::platformWithGames())) << QByteArray("GET")
            << "/api/match/player-games-platforms" << "" << storedBearer << none
            << QJsonValue(QJsonArray{platformWritten(fixtures::platformWithGames())});
        // The double l in the path is what the service has to send; the row compares it letter by
        // letter.
        QTest::newRow("cancelMatch") << "cancelMatch" << ScriptedReply::json(raw) << QByteArray("DELETE")
                                     << "/api/match/cancell/m1" << "" << storedBearer << none << QJsonValue(raw);
        // The three values given to the request become match, audio and video, and only the
        // token's text comes back.
        QTest::newRow("joinLiveRoom") << "joinLiveRoom" << ScriptedReply::json(QJsonObject{{"token", "room-token"}})
                                      << QByteArray("POST") << "/api/match/join-live-room" << "" << storedBearer
                                      << QJsonValue(QJsonObject{{"match", "m1"}, {"audio", true}, {"video", true}})
                                      << QJsonValue("room-token");
        // Here the date travels as a number of milliseconds, while createMatch sends it as text.
        QTest::newRow("updateMatch") << "updateMatch" << ScriptedReply::json(fixtures::match()) << QByteArray("PATCH")
                                     << "/api/match/update/m1" << "" << storedBearer
                                     << kit::parse("{\"title\":\"New title\",\"description\":\"New text\",\"date\":1714557600000}")
                                     << roundTrip(fixtures::match(), matchWritten);
        QTest::newRow("joinMatch") << "joinMatch" << ScriptedReply::json(raw) << QByteArray("PATCH") << "/api/match/join/m1"
                                   << "" << storedBearer << none << QJsonValue(raw);
        QTest::newRow("blockUser") << "blockUser" << ScriptedReply::json(fixtures::match()) << QByteArray("PATCH")
                                   << "/api/match/block" << "" << storedBearer
                                   << QJsonValue(QJsonObject{{"matchId", "m1"}, {"userId", "u2"}})
                                   << roundTrip(fixtures::match(), matchWritten);
        QTest::newRow("unblockUser") << "unblockUser" << ScriptedReply::json(fixtures::match()) << QByteArray("PATCH")
                                     << "/api/match/unblock" << "" << storedBearer
                                     << QJsonValue(QJsonObject{{"matchId", "m1"}, {"userId", "u2"}})
                                     << roundTrip(fixtures::match(), matchWritten);
        // clang-format on
    }
    // No flags are passed, as this table has both the query and the authorization column.
    void sendsEachOperationAndReadsItsReply() { runOperationRow(m_f, operations()); }

    void sendsJsonHeadersWhereAsked_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("accept");
        // clang-format off
        QTest::newRow("createMatch") << "createMatch" << true;
        QTest::newRow("joinLiveRoom") << "joinLiveRoom" << true;
        QTest::newRow("updateMatch") << "updateMatch" << false;
        // clang-format on
    }
    void sendsJsonHeadersWhereAsked()
    {
        QFETCH(QString, operation);
        QFETCH(bool, accept);
        // The replies only have to let the call reach the server, since the test looks at the
        // request and not at the result.
        m_f.server.enqueue(
            ScriptedReply::json(operation == "createMatch" ? QJsonObject{} : QJsonObject{{"token", "t"}}));
        if (operation == "updateMatch")
            m_f.server.replyAlways(ScriptedReply::json(fixtures::match()));
        // The outcome is not kept: the headers are recorded whether or not the reply could be
        // read.
        capture(operations().at(operation)(m_f));
        const RecordedRequest seen = m_f.server.lastRequest();
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
        // Both sides are booleans, so the updateMatch row also fails if an Accept header of
        // application/json turns up where none is expected.
        QCOMPARE(seen.header("Accept") == "application/json", accept);
    }

    // One match that cannot be read (another player's, shared by everyone's lists) costs only
    // itself: the others of the reply are kept, and the dropped one is logged.
    void keepsTheReadableMatchesOfAList_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QJsonValue>("bad");
        QJsonObject year10000 = fixtures::match();
        // A year of five digits with a sign, which the reader has to refuse for this one match
        // without giving up the list.
        year10000.insert("date", "+010000-01-01T00:00:00.000Z");
        QJsonObject unknownPlatform = fixtures::match();
        unknownPlatform.insert("platform", 999999);
        QJsonObject noId = fixtures::match();
        noId.remove("_id");
        const QList<std::pair<const char *, QJsonValue>> bads{
            {"dated year 10000", year10000},
            {"of an unknown platform", unknownPlatform},
            {"without an id", noId},
            {"no object", QJsonValue(7)},
        };
        // Three list reads times four bad elements give twelve rows, so each read is shown to drop
        // elements in the same way.
        for (const char *operation : {"getMatches", "syncMatchesFrom", "getMatchesByPlatformAndGame"}) {
            for (const auto &[name, bad] : bads)
                QTest::addRow("%s, a match %s", operation, name) << QString::fromLatin1(operation) << bad;
        }
    }
    void keepsTheReadableMatchesOfAList()
    {
        QFETCH(QString, operation);
        QFETCH(QJsonValue, bad);
        QJsonObject second = fixtures::match();
        // The fixture already has the id m1. A second id lets the test see which matches were
        // kept, and in what order.
        second.insert("_id", "m2");
        // The bad element stands in the middle, so a reader that stops at the first error would
        // lose m2 and be caught.
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{fixtures::match(), bad, second}));
        LogCapture lines;
        const Outcome outcome = capture(operations().at(operation)(m_f));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        const QJsonArray kept = outcome.result.toArray();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.at(0).toObject().value("_id").toString(), QStringLiteral("m1"));
        QCOMPARE(kept.at(1).toObject().value("_id").toString(), QStringLiteral("m2"));
        // The index counts from zero: element 1 of 3 is the middle one.
        QVERIFY2(lines.contains(QStringLiteral("dropped element 1 of 3"), AppLogger::Level::warning),
                 qPrintable(lines.all()));
    }

    void failsInItsStyle_data() { addStyleRows<MatchFixture>(styleTable()); }
    void failsInItsStyle() { runStyleRow(m_f, operations(), styleTable()); }

    // Fails when an operation is added without saying how it fails, since the style rows are made
    // from the style table and would pass over it.
    void everyOperationHasAStyle()
    {
        for (const auto &[name, operation] : operations()) {
            // Cuts a variant back to its base name: "getMatches with cursor" becomes "getMatches",
            // and a name without that part stays whole.
            const QString base = name.section(QStringLiteral(" with"), 0, 0);
            const bool listed = std::any_of(styleTable().cbegin(), styleTable().cend(),
                                            [&](const auto &entry) { return entry.first == base; });
            QVERIFY2(listed, qPrintable(name));
        }
    }

    void findsTheSetupKey_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QJsonValue>("key");
        // An empty line means that no log text is asked for, as in the rows where a key is found.
        QTest::addColumn<QString>("line");
        const QString notFound = QStringLiteral("[getNetbirdKey] Could not find setupKey in response");
        const QString failed = QStringLiteral("Error fetching netbird key: ");
        QTest::newRow("top-level key first")
            << ScriptedReply::json(kit::parse("{\"setupKey\":\"SK-top\",\"match\":{\"setupKey\":\"SK-inner\"}}"))
            << QJsonValue("SK-top") << QString();
        // An empty key counts as missing, so the search goes on to the one inside match.
        QTest::newRow("empty key falls to the match's")
            << ScriptedReply::json(kit::parse("{\"setupKey\":\"\",\"match\":{\"setupKey\":\"SK-inner\"}}"))
            << QJsonValue("SK-inner") << QString();
        // clang-format off
        QTest::newRow("netbirdSetupKey alone") << ScriptedReply::json(kit::parse("{\"netbirdSetupKey\":\"SK-nb\"}"))
                                               << QJsonValue("SK-nb") << QString();
        // A number is not turned into text: 5 gives null, with the line that says no key was
        // found.
        QTest::newRow("a number is no key") << ScriptedReply::json(kit::parse("{\"setupKey\":5}"))
                                            << QJsonValue(QJsonValue::Null) << notFound;
        QTest::newRow("an array") << ScriptedReply::json(QJsonArray{"SK-x"}) << QJsonValue(QJsonValue::Null) << notFound;
        // A null match is skipped like a missing one, and the search goes on to netbirdSetupKey.
        QTest::newRow("match null is absent") << ScriptedReply::json(kit::parse("{\"match\":null,\"netbirdSetupKey\":\"SK-n\"}"))
                                              << QJsonValue("SK-n") << QString();
        // Text in place of the match object is an error and not a plain miss, so it logs the other
        // line. The result is null in both cases.
        QTest::newRow("match not an object") << ScriptedReply::json(kit::parse("{\"match\":\"SK-text\"}"))
                                             << QJsonValue(QJsonValue::Null) << failed;
        // A failed request also ends as null and a log line, not as an exception the caller has to
        // catch.
        QTest::newRow("404") << ScriptedReply::json(QJsonObject{{"message", "NOT_FOUND"}}, 404)
                             << QJsonValue(QJsonValue::Null) << failed;
        // clang-format on
    }
    void findsTheSetupKey()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QJsonValue, key);
        QFETCH(QString, line);
        m_f.server.enqueue(reply);
        LogCapture appLines;
        // The HTTP log is separate from the application's, so it needs a capture of its own. Both
        // must exist before the call.
        LogCapture httpLines(httpLog());
        const Outcome outcome = capture(operations().at("getNetbirdKey")(m_f));
        QVERIFY(!outcome.failed);
        QCOMPARE(outcome.result, key);
        if (!line.isEmpty())
            QVERIFY2(appLines.contains(line), qPrintable(appLines.all()));
        // Neither the reply nor a key ever reaches a log.
        QVERIFY2(!appLines.all().contains(QStringLiteral("SK-")), qPrintable(appLines.all()));
        // Each key text in the rows begins with SK-, so one search covers them all.
        QVERIFY2(!httpLines.all().contains(QStringLiteral("SK-")), qPrintable(httpLines.all()));
    }

    void keepsTheRoomTokenOutOfTheLog()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"token", "room-secret"}}));
        LogCapture httpLines(httpLog());
        LogCapture appLines;
        const Outcome outcome = capture(operations().at("joinLiveRoom")(m_f));
        // The caller must still get the token, so keeping it out of the logs cannot be done by
        // losing it.
        QCOMPARE(outcome.result, QJsonValue("room-secret"));
        QVERIFY(!httpLines.all().contains(QStringLiteral("room-secret")));
        // The stored sign-in token goes out in the request header, so it is looked for as well as
        // the room token in the reply.
        QVERIFY(!httpLines.all().contains(storedToken));
        QVERIFY(!appLines.all().contains(QStringLiteral("room-secret")));
    }

    void keepsAMisshapenSecretReplyOutOfTheLog()
    {
        // A reply of the wrong shape still never reaches a log line or the error text.
        m_f.server.enqueue(ScriptedReply::json(QJsonValue("room-secret-text")));
        LogCapture appLines;
        LogCapture httpLines(httpLog());
        const Outcome outcome = capture(operations().at("joinLiveRoom")(m_f));
        // Text where an object belongs breaks the reading of the model. That kind of error could
        // easily quote the value it met, which is why the message is searched too.
        QCOMPARE(outcome.errorClass, QStringLiteral("ModelTypeError"));
        for (const QString &text : {appLines.all(), httpLines.all(), outcome.message})
            QVERIFY2(!text.contains(QStringLiteral("room-secret-text")), qPrintable(text));
    }

    void joinLiveRoomNeedsATextToken()
    {
        // A number is refused instead of being turned into the text "5", and the failure is logged
        // under the operation's own line at error level.
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"token", 5}}));
        LogCapture appLines;
        const Outcome outcome = capture(operations().at("joinLiveRoom")(m_f));
        QCOMPARE(outcome.errorClass, QStringLiteral("ModelTypeError"));
        QVERIFY(
            appLines.contains(QStringLiteral("MatchService: joining the live room failed"), AppLogger::Level::error));
    }

    void latestGamesNeverHandsAnErrorMapOutAsTheList()
    {
        // An object where the list belongs fails instead of passing for games.
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"message", "NETWORK_ERROR"}}));
        const Outcome outcome = capture(operations().at("getLatestGames")(m_f));
        // The caller gets an exception that carries the network map, so it cannot take the object
        // for an empty or odd list of games.
        QCOMPARE(outcome.errorClass, QStringLiteral("ErrorMapError"));
        QCOMPARE(outcome.map, networkMap());
    }

    void platformGamesRunOffTheCallingThread()
    {
        // The delay of 200 ms gives the 20 ms ticker below time to fire several times while the
        // reply is on its way.
        m_f.server.enqueue(
            ScriptedReply::json(arrayOf(fixtures::gameWithMatchCount())).after(std::chrono::milliseconds(200)));
        LogCapture uiLog;
        LogCapture uiHttpLog(httpLog());
        int ticks = 0;
        QTimer ticker;
        // The counter is declared before the timer, so it still exists for as long as the timer
        // can fire.
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(20);
        const Outcome outcome = capture(operations().at("getPlatformGames")(m_f));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        // One tick is enough: it shows that this thread's event loop went on turning during the
        // fetch.
        QVERIFY(ticks > 0);
        // Its debug lines went to the worker thread's own log, and its bare client logs nothing.
        QVERIFY(!uiLog.contains(QStringLiteral("Fetching games for platform")));
        QVERIFY(uiHttpLog.records.isEmpty());
    }

    void platformGamesGoOutWithoutAStoredToken()
    {
        // Takes away the stored token after the fixture's reset, so it is missing for this test
        // alone.
        m_f.storage->values.clear();
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{}));
        const Outcome outcome = capture(operations().at("getPlatformGames")(m_f));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QCOMPARE(outcome.result, QJsonValue(QJsonArray{}));
        // "Bearer " with nothing after it; the server trims the trailing blank.
        QCOMPARE(m_f.server.lastRequest().header("Authorization").trimmed(), QByteArray("Bearer"));
        // Without a token the request must still go out whole, with the same query as in the reply
        // row.
        QCOMPARE(m_f.server.lastRequest().query, QStringLiteral("platform=4&skip=2&limit=9"));
    }

    void fetchMessageCarriesTokenAndBase()
    {
        PlatformGamesMessage message;
        message.platformId = 4;
        message.page = 2;
        message.baseUrl = QStringLiteral("http://x/api");
        // A missing token is written as null and its key is not left out. The limit of 9 is not
        // set here, so it is the message's own default.
        QCOMPARE(message.toJson(),
                 kit::parse("{\"platformId\":4,\"page\":2,\"limit\":9,\"token\":null,\"baseUrl\":\"http://x/api\"}")
                     .toObject());
        message.token = QStringLiteral("t");
        QCOMPARE(message.toJson().value("token"), QJsonValue("t"));
    }

    void matchesQueryHasFourKeysOrFive()
    {
        MatchesQuery query;
        // QJsonObject gives its keys in sorted order, so the list is alphabetical and says nothing
        // about the order in the query.
        QCOMPARE(query.toJson().keys(), (QStringList{"limit", "sort", "sortBy", "type"}));
        QCOMPARE(query.toJson().value("type"), QJsonValue("all"));
        QCOMPARE(query.toJson().value("limit"), QJsonValue(10));
        // The cursor key appears only once a cursor is set, which makes the fifth key.
        query.cursor = QStringLiteral("m3");
        QCOMPARE(query.toJson().size(), 5);
        QCOMPARE(query.toJson().value("cursor"), QJsonValue("m3"));
    }

    void updateSendsTheDateAsANumber()
    {
        // The value ends in 123, so rounding to whole seconds would show. It is also far too large
        // for 32 bits, yet a JSON number holds it exactly.
        const QJsonObject json = UpdateMatchRequest{QStringLiteral("t"), QStringLiteral("d"), 1714557600123}.toJson();
        QVERIFY(json.value("date").isDouble());
        QCOMPARE(json.value("date").toInteger(), 1714557600123);
    }

    void readsTheTokenAtEveryCall()
    {
        m_f.server.replyAlways(ScriptedReply::json(QJsonObject{}));
        capture(operations().at("joinMatch")(m_f));
        QCOMPARE(m_f.server.lastRequest().header("Authorization"), storedBearer);
        // The token changes between two calls on the same service object. A service that kept the
        // first token would send the old bearer again and fail the last check.
        m_f.storage->values.insert(QStringLiteral("token"), QStringLiteral("later-token"));
        capture(operations().at("joinMatch")(m_f));
        QCOMPARE(m_f.server.lastRequest().header("Authorization"), QByteArray("Bearer later-token"));
    }
};

// Runs with a core application and no display, which is enough for the event loop that timers and
// network calls need. The moc include below is needed because the test class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestMatchService)
#include "test_match_service.moc"
