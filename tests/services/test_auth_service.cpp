/*
 * Drives the sign-in, sign-up, user lookup and password-change calls of an AuthService against a
 * local fake backend, and checks the requests sent, the answers returned and the side effects.
 * Tests name an operation by string; operations() turns the name into a coroutine and kit::capture
 * runs it to its end, turning a thrown error into data. The fixture's secure store and its start
 * callback record what was written and when, so tests can check that credentials are stored before
 * the services start. The fixture is shared by the whole class and is reset before each test row.
 */
#include "services/auth_service.h"
#include "services/service_test_kit.h"

#include <QElapsedTimer>

using kit::Outcome;
using kit::Style;
using kit::StyleCase;

namespace {

// The service gets the same store object that the tests inspect, plus a callback that counts its
// runs and notes what it saw. The callback captures this, so the fixture must stay at one address
// while the service can still call it.
struct AuthFixture : kit::RestFixture {
    AuthFixture()
        : service(storage, [this]() -> QCoro::Task<> {
            ++starts;
            // A copy taken at the moment of the call: a key written later would be missing from
            // it, which is how the tests prove the order.
            storedAtStart = storage->writes;
            // Stays -1 unless a test has started the timer, so a time check cannot pass by
            // accident.
            sinceStore = stored.isValid() ? stored.elapsed() : -1;
            co_return;
        })
    {
    }
    // The base reset() puts a stored token back, so the store is emptied after it, not before; the
    // tests then begin signed out.
    void resetAuth()
    {
        reset();
        storage->values.clear();
        starts = 0;
        storedAtStart.clear();
        sinceStore = -1;
    }
    AuthService service;
    int starts = 0;
    QStringList storedAtStart;
    QElapsedTimer stored;
    qint64 sinceStore = -1;
};

using Op = kit::Operation<AuthFixture>;

// These values reappear in the signUp row of sendsEachOperation_data, so the two must change
// together.
RegisterRequest registerRequest()
{
    RegisterRequest request;
    request.name = QStringLiteral("Ana");
    request.username = QStringLiteral("ana");
    request.email = QStringLiteral("ana@x.test");
    request.password = QStringLiteral("sign-up-pass");
    request.platforms = {4, 187};
    return request;
}

// The keys are shared with styleTable() and the test rows. A name missing here makes at() throw.
const std::map<QString, Op> &operations()
{
    static const std::map<QString, Op> table{
        {"signIn",
         [](AuthFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(
                 co_await f.service.signIn(QStringLiteral("ana"), QStringLiteral("sign-in-pass")));
         }},
        {"signUp",
         [](AuthFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.signUp(registerRequest()));
         }},
        {"userExists",
         [](AuthFixture &f) -> QCoro::Task<QJsonValue> {
             // The space, @ and slash are chosen to need escaping: "a@b/c" must arrive as
             // a%40b%2Fc, or its slash would split the path into one more segment.
             co_return kit::toJsonValue(
                 co_await f.service.userExists(QStringLiteral("ana b"), QStringLiteral("a@b/c")));
         }},
        {"updatePassword",
         [](AuthFixture &f) -> QCoro::Task<QJsonValue> {
             const QJsonObject body{{"password", "new-pass-2"}};
             co_return kit::toJsonValue(co_await f.service.updatePassword(body, QStringLiteral("reset-token-3")));
         }},
    };
    return table;
}

// A 409 with a message shows the difference: the answerMap operations return {"error": true,
// "message": "SERVER_MESSAGE"}, while updatePassword lets the HttpError through and also logs a
// warning. Since decodes stays true in each row, a non-JSON body counts as a failure too.
const QList<std::pair<QString, StyleCase>> &styleTable()
{
    static const QList<std::pair<QString, StyleCase>> table{
        {"signIn", {Style::answerMap}},
        {"signUp", {Style::answerMap}},
        {"userExists", {Style::answerMap}},
        {"updatePassword",
         {Style::logAndPass, true, false, "AuthService: password update failed", AppLogger::Level::warning}},
    };
    return table;
}

// Has both a token and a user with an _id, the pair needed before anything is stored. The tests
// expect "u1" under userId and this whole object back as the result.
QJsonObject signedIn()
{
    return QJsonObject{{"token", "new-token-4"}, {"user", QJsonObject{{"_id", "u1"}, {"name", "Ana"}}}};
}

} // namespace

class TestAuthService : public QObject
{
    Q_OBJECT

private:
    AuthFixture m_f;

private slots:
    // Runs before the first init(), so the server is already up when resetAuth() builds API_URL
    // from its address.
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.resetAuth(); }

    void sendsEachOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QJsonValue>("body");
        // Undefined means that no body may be sent; a null value would instead be compared with
        // the request's JSON.
        const QJsonValue none(QJsonValue::Undefined);
        // clang-format off
        QTest::newRow("signIn") << "signIn" << QByteArray("POST") << "/api/auth/sign-in" << QByteArray()
                                << QJsonValue(QJsonObject{{"username", "ana"}, {"password", "sign-in-pass"}});
        QTest::newRow("signUp") << "signUp" << QByteArray("POST") << "/api/auth/sign-up" << QByteArray()
                                << QJsonValue(QJsonObject{{"name", "Ana"},
                                                          // clang-format on
                                                          {"username", "ana"},
                                                          {"email", "ana@x.test"},
                                                          {"password", "sign-up-pass"},
                                                          {"platforms", QJsonArray{4, 187}}});
        // clang-format off
        QTest::newRow("userExists") << "userExists" << QByteArray("GET") << "/api/user/user-exists/ana%20b/a%40b%2Fc"
                                    << QByteArray() << none;
        QTest::newRow("updatePassword") << "updatePassword" << QByteArray("PATCH") << "/api/auth/update-password"
                                        << QByteArray("Bearer reset-token-3")
                                        << QJsonValue(QJsonObject{{"password", "new-pass-2"}});
        // clang-format on
    }
    // Looks only at the request. The reply has neither token nor user, so it is enough for each
    // call to succeed without a sign-in taking place.
    void sendsEachOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        QFETCH(QJsonValue, body);
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"ok", true}}));
        const Outcome outcome = kit::capture(operations().at(operation)(m_f));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QCOMPARE(m_f.server.requests().size(), 1);
        kit::checkRecorded(m_f.server.lastRequest(), method, path, QString(), authorization, body);
    }

    // Four operations times five scenarios give 20 rows.
    void failsInItsStyle_data() { kit::addStyleRows<AuthFixture>(styleTable()); }
    void failsInItsStyle()
    {
        QFETCH(QString, operation);
        QFETCH(int, scenario);
        // runStyleCase calls the base reset(), which does not touch starts, so the counter is
        // cleared here.
        m_f.resetAuth();
        kit::runStyleCase(m_f, operations().at(operation), kit::styleOf(styleTable(), operation),
                          kit::Scenario(scenario));
        // Holds for every failure, including a 200 reply whose body is not JSON: nothing is stored
        // and no services start.
        QVERIFY(m_f.storage->writes.isEmpty());
        QCOMPARE(m_f.starts, 0);
    }

    void signInStoresTheTokenThenStartsTheServices()
    {
        m_f.server.enqueue(ScriptedReply::json(signedIn()));
        const Outcome outcome = kit::capture(operations().at("signIn")(m_f));
        QCOMPARE(outcome.result, QJsonValue(signedIn()));
        QCOMPARE(m_f.storage->writes, (QStringList{"token", "userId"}));
        QCOMPARE(m_f.storage->values.value("token"), QStringLiteral("new-token-4"));
        QCOMPARE(m_f.storage->values.value("userId"), QStringLiteral("u1"));
        QCOMPARE(m_f.starts, 1);
        // Both keys were already written when the callback ran, so the services can read them from
        // the start.
        QCOMPARE(m_f.storedAtStart, (QStringList{"token", "userId"}));
    }

    void signInAnswers_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<bool>("stores");
        QTest::newRow("no token: unchanged, nothing stored")
            << ScriptedReply::json(QJsonObject{{"error", true}, {"message", "USER_NOT_FOUND"}})
            << QJsonValue(QJsonObject{{"error", true}, {"message", "USER_NOT_FOUND"}}) << false;
        // clang-format off
        QTest::newRow("401 with message") << ScriptedReply::json(QJsonObject{{"message", "INVALID_CREDENTIALS"}}, 401)
                                          << QJsonValue(kit::answer("INVALID_CREDENTIALS")) << false;
        QTest::newRow("no connection") << ScriptedReply::dropped() << QJsonValue(kit::answer("NETWORK_ERROR")) << false;
        // No write at all may happen here, so the user has to be checked before the token is
        // stored; writing the token first would leave half a sign-in behind.
        QTest::newRow("token without user stores nothing")
            << ScriptedReply::json(QJsonObject{{"token", "lonely-token"}}) << QJsonValue(kit::answer("NETWORK_ERROR"))
            << false;
        // An error reply without a message falls back to NETWORK_ERROR, as a lost connection does.
        QTest::newRow("4xx body without message") << ScriptedReply::json(QJsonObject{{"code", 7}}, 400)
                                                  << QJsonValue(kit::answer("NETWORK_ERROR")) << false;
        // clang-format on
    }
    void signInAnswers()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QJsonValue, answer);
        QFETCH(bool, stores);
        m_f.server.replyAlways(reply);
        const Outcome outcome = kit::capture(operations().at("signIn")(m_f));
        QVERIFY(!outcome.failed);
        QCOMPARE(outcome.result, answer);
        QCOMPARE(!m_f.storage->writes.isEmpty(), stores);
        QCOMPARE(m_f.starts, 0);
    }

    void signUpStoresWhenTheReplyHasAUserAndPausesFirst()
    {
        m_f.server.enqueue(ScriptedReply::json(signedIn()));
        // Gives the callback its starting point. Without it sinceStore would remain -1 and the
        // check for 300 ms would fail.
        m_f.stored.start();
        const Outcome outcome = kit::capture(operations().at("signUp")(m_f));
        QCOMPARE(outcome.result, QJsonValue(signedIn()));
        QCOMPARE(m_f.storage->writes, (QStringList{"token", "userId"}));
        QCOMPARE(m_f.storage->values.value("userId"), QStringLiteral("u1"));
        QCOMPARE(m_f.starts, 1);
        QCOMPARE(m_f.storedAtStart, (QStringList{"token", "userId"}));
        // The services start only after the pause that follows the stores.
        QVERIFY2(m_f.sinceStore >= 300, qPrintable(QString::number(m_f.sinceStore)));
    }

    // Unlike sign-in, where a token without a user becomes NETWORK_ERROR, sign-up hands such a
    // reply back unchanged, so the caller still sees EMAIL_IN_USE.
    void signUpWithoutUserStoresNothing()
    {
        const QJsonObject reply{{"token", "t"}, {"message", "EMAIL_IN_USE"}};
        m_f.server.enqueue(ScriptedReply::json(reply));
        const Outcome outcome = kit::capture(operations().at("signUp")(m_f));
        QCOMPARE(outcome.result, QJsonValue(reply));
        QVERIFY(m_f.storage->writes.isEmpty());
        QCOMPARE(m_f.starts, 0);
    }

    // A reply is passed on only if it has an error key; {"exists": false} is reduced to an empty
    // map. An array cannot be read as a map and gives the NETWORK_ERROR answer.
    void userExistsKeepsOnlyErrors_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QJsonValue>("answer");
        QTest::newRow("empty") << QJsonValue(QJsonObject{}) << QJsonValue(QJsonObject{});
        // clang-format off
        QTest::newRow("no error key") << QJsonValue(QJsonObject{{"exists", false}}) << QJsonValue(QJsonObject{});
        // clang-format on
        const QJsonObject taken{{"error", true}, {"message", "USERNAME_IN_USE"}};
        QTest::newRow("taken") << QJsonValue(taken) << QJsonValue(taken);
        // clang-format off
        QTest::newRow("array is no map") << QJsonValue(QJsonArray{}) << QJsonValue(kit::answer("NETWORK_ERROR"));
        // clang-format on
    }
    void userExistsKeepsOnlyErrors()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(QJsonValue, answer);
        m_f.server.enqueue(ScriptedReply::json(reply));
        QCOMPARE(kit::capture(operations().at("userExists")(m_f)).result, answer);
    }

    void keepsPasswordsAndTokensOutOfTheLog_data()
    {
        QTest::addColumn<QString>("operation");
        // clang-format off
        QTest::newRow("signIn") << "signIn";
        QTest::newRow("signUp") << "signUp";
        QTest::newRow("updatePassword") << "updatePassword";
        // clang-format on
    }
    void keepsPasswordsAndTokensOutOfTheLog()
    {
        QFETCH(QString, operation);
        // This reply carries new-token-4, so the check covers secrets that come in as well as
        // those sent out.
        m_f.server.enqueue(ScriptedReply::json(signedIn()));
        // Two loggers are watched, the HTTP one and the application's; both captures must exist
        // before the operation runs, as they see only later lines.
        kit::LogCapture httpLines(httpLog());
        kit::LogCapture appLines;
        kit::capture(operations().at(operation)(m_f));
        // Proves that the request was logged at all; with an empty capture the checks below would
        // pass without showing anything.
        QVERIFY(httpLines.all().contains(QStringLiteral("/auth/"))
                || httpLines.all().contains(QStringLiteral("/user/")));
        for (const char *secret : {"sign-in-pass", "sign-up-pass", "new-pass-2", "reset-token-3", "new-token-4"}) {
            QVERIFY2(!httpLines.all().contains(QLatin1String(secret)), secret);
            QVERIFY2(!appLines.all().contains(QLatin1String(secret)), secret);
        }
    }
};

// Creates a QCoreApplication, which provides the event loop for network work without needing a
// display.
QTEST_GUILESS_MAIN(TestAuthService)
#include "test_auth_service.moc"
