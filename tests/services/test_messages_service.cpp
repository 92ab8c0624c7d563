/*
 * Runs MessagesService against a scripted HTTP server and checks the request it sends, the value
 * it returns and how it fails. A table maps operation names to coroutines that call one service
 * method with fixed arguments and turn the answer into JSON. The request rows, the failure table
 * and the single tests pick their call from it by string key, so a renamed key must change
 * everywhere it is used. One fixture serves the whole class and is reset before each test row. A
 * test queues its reply first, then runs the operation.
 */
#include "models/model_test_support.h"
#include "services/messages_service.h"
#include "services/service_test_kit.h"

using kit::Outcome;
using kit::Style;
using kit::StyleCase;

namespace {

struct MessagesFixture : kit::RestFixture {
    // The base part of the fixture is constructed before this member and destroyed after it, so
    // storage is ready when the service is built on it.
    MessagesService service{storage};
};

using Op = kit::Operation<MessagesFixture>;

// The lambdas capture nothing and take the fixture by reference. The coroutine frame keeps only
// that reference, so the fixture must outlive the returned task.
const std::map<QString, Op> &operations()
{
    static const std::map<QString, Op> table{
        {"getMatchMessages",
         [](MessagesFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.getMatchMessages(QStringLiteral("m1")));
         }},
        {"getMatchMessages with cursor",
         [](MessagesFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(
                 co_await f.service.getMatchMessages(QStringLiteral("m1"), QStringLiteral("c 9")));
         }},
        {"getChatMessages",
         [](MessagesFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.getChatMessages(QStringLiteral("conv1")));
         }},
        {"getChatMessages with cursor",
         [](MessagesFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(
                 co_await f.service.getChatMessages(QStringLiteral("conv1"), QStringLiteral("c9")));
         }},
        {"syncMessagesFrom",
         [](MessagesFixture &f) -> QCoro::Task<QJsonValue> {
             // The time is UTC and has non-zero milliseconds, so the expected query can show that
             // neither the zone nor the fraction gets lost.
             const QDateTime since(QDate(2024, 5, 1), QTime(18, 31, 2, 123), Qt::UTC);
             co_return kit::toJsonValue(co_await f.service.syncMessagesFrom(since));
         }},
        {"getUserChats",
         [](MessagesFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.getUserChats(40));
         }},
    };
    return table;
}

// Failure behaviour per method, keyed like operations(). The cursor variants have no entry because
// they call the same methods. Only syncMessagesFrom names a log line and its level.
const QList<std::pair<QString, StyleCase>> &styleTable()
{
    static const QList<std::pair<QString, StyleCase>> table{
        {"getMatchMessages", {Style::pass}},
        {"getChatMessages", {Style::wrap}},
        {"syncMessagesFrom",
         {Style::replyMessage, true, false, "MessagesService: catch-up failed", AppLogger::Level::error}},
        {"getUserChats", {Style::argumentError}},
    };
    return table;
}

// The expected value takes the fixture through ChatMessage and back, so rows compare with what the
// model keeps and not with the raw reply.
QJsonValue messagesWritten()
{
    return QJsonArray{ChatMessage::fromJson(fixtures::chatMessage()).toJson()};
}

} // namespace

class TestMessagesService : public QObject
{
    Q_OBJECT

private:
    MessagesFixture m_f;

private slots:
    // If the server does not start, Qt Test skips the test functions instead of letting each one
    // fail.
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    void sendsEachOperationAndReadsItsReply_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ScriptedReply>("reply");
        // Qt Test stores a bare literal streamed into a row as a QString, so the rows must spell
        // out QByteArray("GET") to match this column's type.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QJsonValue>("result");
        // Undefined means that no body is expected. A default-constructed QJsonValue would be
        // null, which is a different value in a comparison.
        const QJsonValue none(QJsonValue::Undefined);
        const ScriptedReply messages = ScriptedReply::json(QJsonArray{fixtures::chatMessage()});
        // clang-format off
        QTest::newRow("getMatchMessages") << "getMatchMessages" << messages << QByteArray("GET") << "/api/messages/match"
                                          << "match=m1" << none << messagesWritten();
        // The space in the cursor "c 9" makes the escaping visible: it has to arrive as c%209.
        QTest::newRow("getMatchMessages with cursor") << "getMatchMessages with cursor" << messages << QByteArray("GET")
                                                      << "/api/messages/match" << "match=m1&cursor=c%209" << none
                                                      << messagesWritten();
        QTest::newRow("getChatMessages") << "getChatMessages" << messages << QByteArray("POST") << "/api/messages/chat"
                                         << "" << QJsonValue(QJsonObject{{"conversation", "conv1"}}) << messagesWritten();
        // Here the cursor travels in the JSON body, so the query stays empty. The object is
        // wrapped in QJsonValue because the column type must match exactly.
        QTest::newRow("getChatMessages with cursor")
            << "getChatMessages with cursor" << messages << QByteArray("POST") << "/api/messages/chat" << ""
            << QJsonValue(QJsonObject{{"conversation", "conv1"}, {"cursor", "c9"}}) << messagesWritten();
        // The colons of 18:31:02.123 are escaped as %3A, while the fraction and the closing Z stay
        // as they are.
        QTest::newRow("syncMessagesFrom") << "syncMessagesFrom" << messages << QByteArray("GET")
                                          << "/api/messages/sync-from" << "date=2024-05-01T18%3A31%3A02.123Z" << none
                                          << messagesWritten();
        QTest::newRow("getUserChats") << "getUserChats" << ScriptedReply::json(QJsonArray{fixtures::chatSummary()})
                                      << QByteArray("GET") << "/api/messages/users" << "skip=40" << none
                                      << QJsonValue(QJsonArray{ChatSummary::fromJson(fixtures::chatSummary()).toJson()});
        // clang-format on
    }
    void sendsEachOperationAndReadsItsReply() { kit::runOperationRow(m_f, operations(), {true, false}); }

    void failsInItsStyle_data() { kit::addStyleRows<MessagesFixture>(styleTable()); }
    // Takes the same table that produced the rows, so each row name finds its entry.
    void failsInItsStyle() { kit::runStyleRow(m_f, operations(), styleTable()); }

    void syncFailureCarriesTheBackendCode()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"message", "MISSING_TOKEN"}}, 401));
        // Must exist before the operation runs, since the log line is written during the call.
        kit::LogCapture log;
        const Outcome outcome = kit::capture(operations().at("syncMessagesFrom")(m_f));
        QCOMPARE(outcome.errorClass, QStringLiteral("ServiceFailure"));
        QCOMPARE(outcome.message, QStringLiteral("MISSING_TOKEN"));
        // QCOMPARE leaves the function on a mismatch, so http is read only once the error is known
        // to be a ServiceFailure.
        QCOMPARE(outcome.http->statusCode(), 401);
        QVERIFY(log.contains(QStringLiteral("MessagesService: catch-up failed"), AppLogger::Level::error));
    }

    // A plain-text body has no message field to take over, so the error text must still give the
    // HTTP status. Only that part is compared, which leaves the rest of the wording free.
    void syncFailureWithoutMessageKeepsItsText()
    {
        m_f.server.enqueue(ScriptedReply::text("gateway", 502));
        const Outcome outcome = kit::capture(operations().at("syncMessagesFrom")(m_f));
        QCOMPARE(outcome.errorClass, QStringLiteral("ServiceFailure"));
        QVERIFY2(outcome.message.contains(QStringLiteral("status 502")), qPrintable(outcome.message));
    }

    void emptyPageReadsEmpty()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{}));
        QCOMPARE(kit::capture(operations().at("getUserChats")(m_f)).result, QJsonValue(QJsonArray{}));
    }
};

// Creates a QCoreApplication, which gives the network code an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestMessagesService)
#include "test_messages_service.moc"
