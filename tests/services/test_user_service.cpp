/*
 * Drives UserService against a scripted local server and checks both the request it sends and what
 * becomes of the reply or failure. Two tables keyed by operation name carry most of the work: one
 * holds a coroutine that makes the call, the other says how that call is expected to fail, and the
 * shared kit runs the data rows against them. One fixture, started once, serves the whole class;
 * init() resets it before each test function or data row, and cleanup() takes away any error
 * reporter a test installed. Tests that need other time limits build their own service on the
 * fixture's storage instead of using the fixture's service.
 */
#include "models/model_test_support.h"
#include "platform/error_reporter.h"
#include "platform/report_mark.h"
#include "support/full_listener.h"
#include "support/recording_reporter.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"

#include <QTemporaryDir>

using kit::Outcome;
using kit::Style;
using kit::StyleCase;
using namespace std::chrono_literals;

namespace {

// Short bounds so that time-outs fire within the test.
UserServiceTimeouts testTimeouts()
{
    // The order is connect, receive, then the cap on the whole user-info call. The timeout tests
    // further down rely on this order when they shorten one bound and leave the others long.
    return UserServiceTimeouts{2000ms, 2000ms, 3000ms};
}

// Adds the service under test, an image file to upload and the percentages an upload reports. The
// service takes the storage from the base class, which C++ constructs before these members, so it
// is ready when the service is initialised.
struct UserFixture : kit::RestFixture {
    UserFixture()
    {
        // Runs in the constructor body because the temporary directory is declared after the
        // service and exists only once the member initialisers are done. The 2048 bytes of 'a' are
        // what uploadsTheImageWithProgress() later looks for in the request body.
        QFile file(dir.filePath(QStringLiteral("avatar.jpg")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2048, 'a'));
        // If the file could not be opened the path is still set, and the upload tests then fail
        // rather than the fixture.
        imagePath = file.fileName();
    }
    UserService service{storage, testTimeouts()};
    QTemporaryDir dir;
    QString imagePath;
    // Filled by the callback in the updateImage operation and emptied by init(), so a test sees
    // the percentages of its own upload alone.
    QList<int> progress;
};

using Op = kit::Operation<UserFixture>;

// Maps an operation name to a coroutine that makes one call with fixed arguments and turns the
// result into JSON, so that results of different types can be compared in one column. The
// arguments are repeated as expected paths and bodies in the data rows below; a change here needs
// the same change there.
const std::map<QString, Op> &operations()
{
    // The lambdas capture nothing and take the fixture as a parameter. That matters for
    // coroutines: captures live in the closure object, while parameters live in the coroutine
    // frame across each co_await. The fixture itself is passed by reference and must outlive the
    // task.
    static const std::map<QString, Op> table{
        {"getUserInfoWithToken",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             // This token differs from the stored one, so the Authorization header shows which of
             // the two was used: "Bearer given-token" here, the stored bearer in the other rows.
             co_return kit::toJsonValue(co_await f.service.getUserInfoWithToken(QStringLiteral("given-token")));
         }},
        {"getUserInfo",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.getUserInfo());
         }},
        {"getUserById",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             // The slash in the id is deliberate. It has to arrive as one path segment, u%2F2, and
             // not split the path in two.
             co_return kit::toJsonValue(co_await f.service.getUserById(QStringLiteral("u/2")));
         }},
        {"getUsersInfo",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             const QStringList ids{QStringLiteral("u1"), QStringLiteral("u2")};
             co_return kit::toJsonValue(co_await f.service.getUsersInfo(ids));
         }},
        {"getAuthorized",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             co_return co_await f.service.getAuthorized(QStringLiteral("user/custom"));
         }},
        {"searchUsers",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             // Holds a slash, a space and a question mark, which would each change or break the
             // URL if sent as they are. The expected segment is a%2Fb%20c%3F.
             co_return co_await f.service.searchUsers(QStringLiteral("a/b c?"));
         }},
        {"searchUsersToInvite",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             // A bare plus can be read as a space by a server, so the expected path has C%2B%2B.
             co_return co_await f.service.searchUsersToInvite(QStringLiteral("C++"));
         }},
        {"updateImage",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             // The path is read from the fixture when the operation runs, so a test can point it
             // at another file first. The callback appends to the fixture's list and is called
             // while the upload is in progress.
             co_return kit::toJsonValue(
                 co_await f.service.updateImage(f.imagePath, [&f](int percent) { f.progress << percent; }));
         }},
        {"updateProfile",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             // The partners availability is expected on the wire as the number 1, next to the
             // name, username and email.
             ProfileUpdate update{QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("ana@x.test"),
                                  UserAvailability::partners};
             co_return kit::toJsonValue(co_await f.service.updateProfile(update));
         }},
        {"updateUserFields",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             const QJsonObject fields{{"platforms", QJsonArray{4, 7}}};
             co_return kit::toJsonValue(co_await f.service.updateUserFields(fields));
         }},
        {"deleteAccount",
         [](UserFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.deleteAccount(QStringLiteral("pass-word-1")));
         }},
    };
    return table;
}

// Expected failure behaviour for each operation: whether the error is passed on, logged and passed
// on, or thrown as a map. Rows that log also give the text and level to look for. Names must match
// the keys of operations() exactly.
const QList<std::pair<QString, StyleCase>> &styleTable()
{
    using L = AppLogger::Level;
    static const QList<std::pair<QString, StyleCase>> table{
        {"getUserInfoWithToken", {Style::pass, true, true}},
        {"getUserInfo", {Style::logAndPass, true, true, "Error getting user info ", L::warning}},
        {"getUserById", {Style::pass, true, true}},
        {"getUsersInfo", {Style::pass, true, true}},
        {"getAuthorized", {Style::logAndPass, false, true, "UserService: request failed", L::error}},
        {"searchUsers", {Style::logAndPass, false, true, "UserService: request failed", L::error}},
        {"searchUsersToInvite", {Style::logAndPass, false, true, "UserService: request failed", L::error}},
        {"updateImage", {Style::logAndPass, true, true, "UserService: image upload failed", L::warning}},
        {"updateProfile", {Style::thrownMap, true, true}},
        {"updateUserFields", {Style::logAndPass, true, true, "UserService: field update failed", L::error}},
        {"deleteAccount", {Style::pass, true, true}},
    };
    return table;
}

// Reads the fixture into the model and writes it out again, because the operations return models
// and not the raw reply. Comparing with the raw fixture would also count differences that the
// model's own reading and writing introduce.
QJsonObject profileWritten()
{
    return UserProfile::fromJson(fixtures::userProfile()).toJson();
}
QJsonObject publicWritten()
{
    return PublicUser::fromJson(fixtures::publicUser()).toJson();
}

} // namespace

class TestUserService : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole class, so whatever a test changes in it stays changed unless init() puts
    // it back.
    UserFixture m_f;

private slots:
    // A failed check here makes Qt Test skip the test functions, so none of them runs against a
    // server that did not start.
    void initTestCase() { QVERIFY(m_f.start()); }
    void init()
    {
        m_f.reset();
        m_f.progress.clear();
    }
    // Qt Test calls this after each data row too, and also when a check failed and returned early.
    // A reporter from one row therefore does not collect reports from the next.
    void cleanup() { setErrorReporter(nullptr); }

    // Values in a row must follow the order of the addColumn calls. A plain string literal is
    // stored as a QString, which is why the method and header values are wrapped in QByteArray
    // explicitly.
    void sendsEachOperationAndReadsItsReply_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QJsonValue>("result");

        // Undefined stands for a request without a body, which is different from a body holding
        // JSON null.
        const QJsonValue none(QJsonValue::Undefined);
        const QByteArray stored = kit::storedBearer;
        const QJsonArray found{fixtures::publicUser()};
        const QJsonObject raw{{"ok", true}};

        // clang-format off
        QTest::newRow("getUserInfoWithToken") << "getUserInfoWithToken" << ScriptedReply::json(fixtures::userProfile())
                                              << QByteArray("GET") << "/api/user/info" << QByteArray("Bearer given-token")
                                              << none << QJsonValue(profileWritten());
        QTest::newRow("getUserInfo") << "getUserInfo" << ScriptedReply::json(fixtures::userProfile()) << QByteArray("GET")
                                     << "/api/user/info" << stored << none << QJsonValue(profileWritten());
        QTest::newRow("getUserById") << "getUserById" << ScriptedReply::json(fixtures::publicUser()) << QByteArray("GET")
                                     << "/api/user/info/u%2F2" << stored << none << QJsonValue(publicWritten());
        // The ids travel in a POST body, and the expected result is a list of models written back
        // to JSON. The searchUsers row gets the same reply but expects the array unchanged, since
        // that operation returns raw JSON.
        QTest::newRow("getUsersInfo") << "getUsersInfo" << ScriptedReply::json(found) << QByteArray("POST")
                                      << "/api/user/info/multiple" << stored
                                      << QJsonValue(QJsonObject{{"ids", QJsonArray{"u1", "u2"}}})
                                      << QJsonValue(QJsonArray{publicWritten()});
        QTest::newRow("getAuthorized") << "getAuthorized" << ScriptedReply::json(raw) << QByteArray("GET")
                                       << "/api/user/custom" << stored << none << QJsonValue(raw);
        QTest::newRow("searchUsers") << "searchUsers" << ScriptedReply::json(found) << QByteArray("GET")
                                     << "/api/user/search/a%2Fb%20c%3F" << stored << none << QJsonValue(found);
        QTest::newRow("searchUsersToInvite") << "searchUsersToInvite" << ScriptedReply::json(raw) << QByteArray("GET")
                                             << "/api/user/search-to-invite/C%2B%2B" << stored << none << QJsonValue(raw);
        QTest::newRow("updateImage") << "updateImage" << ScriptedReply::json(fixtures::profileImages())
                                     << QByteArray("POST") << "/api/user/update-img" << stored
                                     << QJsonValue(kit::multipartBody)
                                     << QJsonValue(ProfileImages::fromJson(fixtures::profileImages()).toJson());
        QTest::newRow("updateProfile") << "updateProfile" << ScriptedReply::json(fixtures::userProfile())
                                       << QByteArray("PUT") << "/api/user/update" << stored
                                       << QJsonValue(QJsonObject{{"name", "Ana"}, {"username", "ana"},
                                                                 // clang-format on
                                                                 {"email", "ana@x.test"},
                                                                 {"availability", 1}})
                                       << QJsonValue(profileWritten());
        // clang-format off
        QTest::newRow("updateUserFields") << "updateUserFields" << ScriptedReply::json(fixtures::userProfile())
                                          << QByteArray("PUT") << "/api/user/update" << stored
                                          << QJsonValue(QJsonObject{{"platforms", QJsonArray{4, 7}}})
                                          << QJsonValue(fixtures::userProfile());
        QTest::newRow("deleteAccount") << "deleteAccount" << ScriptedReply::json(QJsonObject{{"ok", true}})
                                       << QByteArray("DELETE") << "/api/super/user" << stored
                                       << QJsonValue(QJsonObject{{"password", "pass-word-1"}})
                                       << QJsonValue(QJsonObject{{"ok", true}});
        // clang-format on
    }
    void sendsEachOperationAndReadsItsReply() { kit::runOperationRow(m_f, operations(), {false, true}); }

    void failsInItsStyle_data() { kit::addStyleRows<UserFixture>(styleTable()); }
    void failsInItsStyle() { kit::runStyleRow(m_f, operations(), styleTable()); }

    // Adding an operation without a style row, or the reverse, fails here. The sizes are compared,
    // not the names, and the cast is needed because QCOMPARE wants both sides to have the same
    // type.
    void everyOperationHasAStyle() { QCOMPARE(qsizetype(operations().size()), styleTable().size()); }

    void rewordsFailuresWithAReply()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"message", "NO_GAME_FOUND"}}, 404));
        const Outcome outcome = kit::capture(operations().at("getUserById")(m_f));
        // The message is built from the status and the raw body, so the backend's JSON appears in
        // it word for word instead of just its "message" field.
        QCOMPARE(outcome.message, QStringLiteral("Backend Error [404]: {\"message\":\"NO_GAME_FOUND\"}"));
        QCOMPARE(outcome.http->statusCode(), 404);
    }

    void reportsServerErrorsWithStatusDataAndUrl_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("reports");
        // clang-format off
        QTest::newRow("503 of a look-up") << "getUserById" << 503 << "/api/user/info/u%2F2" << 1;
        QTest::newRow("500 of any path") << "getAuthorized" << 500 << "/api/user/custom" << 1;
        // The path stays empty because with zero expected reports the test never reads it.
        QTest::newRow("404 is not reported") << "getUserById" << 404 << "" << 0;
        // clang-format on
    }
    void reportsServerErrorsWithStatusDataAndUrl()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(int, reports);
        auto reporter = std::make_shared<RecordingReporter>();
        setErrorReporter(reporter);
        m_f.server.enqueue(ScriptedReply::text("upstream down", status));
        kit::capture(operations().at(operation)(m_f));
        // Comes before the indexing below: QCOMPARE returns from the test on a mismatch, so
        // reports[0] is read only when one report is there.
        QCOMPARE(reporter->reports.size(), reports);
        if (reports) {
            QCOMPARE(reporter->reports[0].status, status);
            QCOMPARE(reporter->reports[0].data, QByteArray("upstream down"));
            QCOMPARE(reporter->reports[0].url.toString(QUrl::FullyEncoded), m_f.server.url(path));
        }
    }

    // The HTTP client reports a 503; whatever the operation's style turns it into carries the
    // same mark, so the error line that a caller writes of it later reports nothing again.
    void aServerErrorIsReportedOnceWhateverItBecomes_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("passed on") << "getUserById";
        QTest::newRow("a thrown map") << "updateProfile";
    }
    void aServerErrorIsReportedOnceWhateverItBecomes()
    {
        QFETCH(QString, operation);
        auto reporter = std::make_shared<RecordingReporter>();
        setErrorReporter(reporter);
        m_f.server.enqueue(ScriptedReply::text("upstream down", 503));
        std::exception_ptr thrown;
        // Awaits the task directly instead of through kit::capture(), because the check below
        // needs the exception object itself and not a summary of it.
        try {
            testkit::awaitTask(operations().at(operation)(m_f));
        } catch (...) {
            thrown = std::current_exception();
        }
        QVERIFY(thrown);
        QCOMPARE(reporter->reports.size(), 1);
        // The claim must be refused, since the client took it when it reported the 503. Should a
        // style build a new exception without carrying the mark over, the claim would succeed and
        // the same failure could be reported twice.
        QVERIFY(!claimReportOf(thrown));
    }

    void userInfoGivesUpOnASilentBackend()
    {
        m_f.server.enqueue(ScriptedReply::never());
        kit::LogCapture log;
        // The client's own bounds are longer: the cap on the call fires first.
        UserService service(m_f.storage, UserServiceTimeouts{5000ms, 5000ms, 400ms});
        // The service is a by-value parameter, so the coroutine frame holds its own copy for as
        // long as the call is pending.
        const Outcome outcome = kit::capture([](UserService s) -> QCoro::Task<QJsonValue> {
            co_return kit::toJsonValue(co_await s.getUserInfo());
        }(service));
        QCOMPARE(outcome.errorClass, QStringLiteral("HttpError"));
        QCOMPARE(outcome.message, QStringLiteral("Conexión atascada al resolver red"));
        QCOMPARE(outcome.http->kind(), HttpFailureKind::connectionTimeout);
        QCOMPARE(outcome.http->url().toString(), m_f.apiBase() + QStringLiteral("/user/info"));
        // The line is the prefix from the style table followed directly by the error's message.
        QVERIFY(log.contains(QStringLiteral("Error getting user info Conexión atascada al resolver red")));
        // The request was cancelled: the server sees the connection go.
        QTRY_COMPARE(m_f.server.abandonedRequests(), 1);
    }

    void connectTimeoutFires()
    {
        // The API address is pointed at the listener before the service is built. With 300 ms to
        // connect against 5000 ms and 10000 ms for the others, the connect bound is the one that
        // can run out first.
        FullListener listener;
        AppConfig::setValues(
            {{QStringLiteral("API_URL"), QStringLiteral("http://127.0.0.1:%1/api").arg(listener.port())}});
        UserService service(m_f.storage, UserServiceTimeouts{300ms, 5000ms, 10000ms});
        const Outcome outcome = kit::capture([](UserService s) -> QCoro::Task<QJsonValue> {
            co_return kit::toJsonValue(co_await s.getUserById(QStringLiteral("u1")));
        }(service));
        QCOMPARE(outcome.errorClass, QStringLiteral("HttpError"));
        QCOMPARE(outcome.http->kind(), HttpFailureKind::connectionTimeout);
    }

    void receiveTimeoutFires()
    {
        // The reply starts with a fragment of JSON and then stalls, so the connection is made and
        // the 300 ms receive bound is what ends the call. The expected kind differs from the
        // connect case for that reason.
        m_f.server.enqueue(ScriptedReply::stalled("{\"_id\":", 500));
        UserService service(m_f.storage, UserServiceTimeouts{5000ms, 300ms, 10000ms});
        const Outcome outcome = kit::capture([](UserService s) -> QCoro::Task<QJsonValue> {
            co_return kit::toJsonValue(co_await s.getUserById(QStringLiteral("u1")));
        }(service));
        QCOMPARE(outcome.errorClass, QStringLiteral("HttpError"));
        QCOMPARE(outcome.http->kind(), HttpFailureKind::receiveTimeout);
    }

    void boundsDefaultToTheDesignedLengths()
    {
        const UserServiceTimeouts timeouts;
        QCOMPARE(timeouts.connect, 15000ms);
        QCOMPARE(timeouts.receive, 10000ms);
        QCOMPARE(timeouts.userInfo, 15000ms);
        // Checks that the defaults reach the HTTP client, not just the struct. The plain service
        // client is compared as a contrast: it has no connect bound (0 ms) and neither reports
        // server errors nor rewords backend ones, while both clients log.
        const HttpClient::Options options = createUserServiceClient(m_f.storage).client.options();
        QCOMPARE(options.connectTimeout, 15000ms);
        QCOMPARE(options.receiveTimeout, 10000ms);
        QVERIFY(options.reportServerErrors && options.backendErrors && options.logging);
        const HttpClient::Options plain = createServiceClients(m_f.storage).client.options();
        QCOMPARE(plain.connectTimeout, 0ms);
        QVERIFY(!plain.reportServerErrors && !plain.backendErrors && plain.logging);
    }

    void uploadPercent_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("half") << qint64(1024) << qint64(2048) << 50;
        QTest::newRow("all") << qint64(2048) << qint64(2048) << 100;
        // 2 of 3 is 66.67 percent, so the result is 67; cutting off the fraction would give 66.
        QTest::newRow("rounds to nearest") << qint64(2) << qint64(3) << 67;
        // A total of zero must give 0 and not a division by zero.
        QTest::newRow("no total") << qint64(0) << qint64(0) << 0;
    }
    void uploadPercent()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        // The class name is needed here: unqualified, the name would find this test slot instead.
        QCOMPARE(UserService::uploadPercent(sent, total), percent);
    }

    void uploadsTheImageWithProgress()
    {
        m_f.server.enqueue(ScriptedReply::json(fixtures::profileImages()));
        kit::LogCapture log;
        const Outcome outcome = kit::capture(operations().at("updateImage")(m_f));
        // The progress goes to the ring alone, not a line per step to the log.
        QVERIFY2(log.records.isEmpty(), qPrintable(log.all()));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        const QByteArray body = m_f.server.lastRequest().body;
        QVERIFY(kit::multipartHead(body, "image").contains("filename=\"avatar.jpg\""));
        QCOMPARE(kit::multipartValue(body, "image"), QByteArray(2048, 'a'));
        QVERIFY(!m_f.progress.isEmpty());
        QCOMPARE(m_f.progress.last(), 100);
        // Percentages may repeat but must not go down, which is what a sorted list shows. Together
        // with the check on the last value this means the progress climbs to 100 and ends there.
        QVERIFY(std::is_sorted(m_f.progress.cbegin(), m_f.progress.cend()));
    }

    void missingImageFailsBeforeSending()
    {
        // Nothing creates this file, so opening it fails. The empty request list shows that the
        // error arises before anything goes over the network.
        m_f.imagePath = m_f.dir.filePath(QStringLiteral("gone.jpg"));
        const Outcome outcome = kit::capture(operations().at("updateImage")(m_f));
        QCOMPARE(outcome.errorClass, QStringLiteral("ServiceError"));
        QVERIFY(m_f.server.requests().isEmpty());
    }

    void keepsThePasswordOutOfTheLog()
    {
        kit::LogCapture httpLines(httpLog());
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"ok", true}}));
        kit::capture(operations().at("deleteAccount")(m_f));
        QVERIFY(!httpLines.all().contains(QStringLiteral("pass-word-1")));
        QVERIFY(!httpLines.all().contains(kit::storedToken));
        // Shows that the request was logged at all; without it the two checks above would also
        // pass on an empty capture.
        QVERIFY(httpLines.all().contains(QStringLiteral("/super/user")));
    }

    void readsTheTokenAtEveryCall()
    {
        // Two calls follow, so one queued reply would not be enough.
        m_f.server.replyAlways(ScriptedReply::json(fixtures::publicUser()));
        kit::capture(operations().at("getUserById")(m_f));
        QCOMPARE(m_f.server.lastRequest().header("Authorization"), kit::storedBearer);
        // Changes the stored token behind the same service object. The second request must carry
        // the new one, which fails if the service or its client keeps the token from the first
        // call.
        m_f.storage->values.insert(QStringLiteral("token"), QStringLiteral("later-token"));
        kit::capture(operations().at("getUserById")(m_f));
        QCOMPARE(m_f.server.lastRequest().header("Authorization"), QByteArray("Bearer later-token"));
    }

    void listReplyThatIsAnObjectIsATypeError()
    {
        // The expected reply is a bare array, so an object that merely contains a list is refused
        // as a type error. An empty array, tried next, is valid and gives an empty result.
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"users", QJsonArray{}}}));
        QCOMPARE(kit::capture(operations().at("getUsersInfo")(m_f)).errorClass, QStringLiteral("ModelTypeError"));
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{}));
        QCOMPARE(kit::capture(operations().at("getUsersInfo")(m_f)).result, QJsonValue(QJsonArray{}));
    }
};

// Provides main() with a core application and its event loop, which the network calls and timers
// need, without a display. The moc include below is required because a class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(TestUserService)
#include "test_user_service.moc"
