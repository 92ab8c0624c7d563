/*
 * Exercises the HTTP client against a local fake server, from the bytes of a request to the
 * decoded reply or the kind of error. Each test scripts the server, builds a request, passes it
 * through one helper that turns the coroutine's result or exception into a plain value, and then
 * looks at that value and at what the server recorded. Time-outs, cancelling, the reply size
 * limit, log output, uploads and use from a worker thread are covered too. The server is shared by
 * the tests and cleared before each one; the error reporter is global and is taken out after each
 * one.
 */
#include "platform/error_reporter.h"
#include "support/full_listener.h"
#include "support/recording_reporter.h"
#include "services/http_client.h"
#include "services/http_log.h"
#include "services/rest_url.h"
#include "support/await_task.h"
#include "support/fake_rest_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

// Holds how one request ended. After run() exactly one member tells the story: the response, the
// client's own error, or the text of another exception. A test can therefore tell a failed
// exchange from a request that could not even be built.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    QString otherError;
};

// Takes the request by value, so the caller's copy survives and can be changed and sent again, as
// the log tests do.
Outcome run(const HttpClient &client, HttpRequest request)
{
    Outcome outcome;
    try {
        // When send throws, the assignment never happens and response stays empty. A temporary
        // client passed by the caller lives until run() returns, which covers the whole wait.
        outcome.response = testkit::awaitTask(client.send(std::move(request)));
    } catch (const HttpError &error) {
        outcome.error = error;
    } catch (const std::exception &error) {
        outcome.otherError = QString::fromUtf8(error.what());
    }
    return outcome;
}

// Collects what the HTTP log writes while it lives.
class LogCapture
{
public:
    // The observer holds a pointer to this object, so the destructor has to remove it before the
    // list of lines goes away.
    LogCapture()
        : m_id(httpLog().addObserver([this](const AppLogger::Record &record) { lines << record.message; }))
    {
    }
    ~LogCapture() { httpLog().removeObserver(m_id); }
    QString all() const { return lines.join(u'\n'); }
    // Declared before m_id, so the list is already built when the constructor registers the
    // observer that appends to it.
    QStringList lines;

private:
    int m_id;
};

} // namespace

// Lets a scripted reply be a column of a test table. The macro has to stand at global scope, which
// is why it follows the closed namespace.
Q_DECLARE_METATYPE(ScriptedReply)

class TestHttpClient : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { m_server.clear(); }
    // Runs after failed tests as well, so a check that returns early cannot leave its reporter
    // installed for the next test.
    void cleanup() { setErrorReporter(nullptr); }

    void sendsMethodPathQueryHeadersAndBody_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonValue>("body");
        // clang-format off
        QTest::newRow("GET") << QByteArray("GET") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("POST") << QByteArray("POST") << QJsonValue(QJsonObject{{"a", 1}});
        QTest::newRow("PUT") << QByteArray("PUT") << QJsonValue(QJsonObject{{"b", "x"}});
        QTest::newRow("PATCH with body") << QByteArray("PATCH") << QJsonValue(QJsonObject{{"c", true}});
        QTest::newRow("DELETE with body") << QByteArray("DELETE") << QJsonValue(QJsonObject{{"password", "pw"}});
        QTest::newRow("POST array") << QByteArray("POST") << QJsonValue(QJsonArray{"x", "y"});
        // clang-format on
    }
    void sendsMethodPathQueryHeadersAndBody()
    {
        QFETCH(QByteArray, method);
        QFETCH(QJsonValue, body);
        HttpRequest request;
        request.method = method;
        // The plus signs, the blanks and the ampersand inside the value must be escaped, while the
        // ampersand between the two parameters stays. The order given here is also the order
        // expected in the query below.
        request.url = resturl::withQuery(m_server.url("/api/v1/thing"), {{"q", "C++ & more"}, {"n", "1"}});
        request.headers = {{"Authorization", "Bearer abc"}};
        // For the GET row json is left unset, which is how a request says it has no body.
        if (!body.isUndefined())
            request.json = body;
        const Outcome outcome = run(HttpClient(), request);
        QVERIFY(outcome.response);
        // One call must lead to exactly one request, without a silent repeat.
        QCOMPARE(m_server.requests().size(), 1);
        const RecordedRequest seen = m_server.lastRequest();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.path, QStringLiteral("/api/v1/thing"));
        QCOMPARE(seen.query, QStringLiteral("q=C%2B%2B%20%26%20more&n=1"));
        QCOMPARE(seen.header("Authorization"), QByteArray("Bearer abc"));
        if (body.isUndefined()) {
            QVERIFY(seen.body.isEmpty());
        } else {
            QCOMPARE(seen.json(), body);
            // The test sets no content type itself, so this header has to come from the client,
            // which adds it along with a JSON body.
            QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
        }
    }

    void keepsEncodedSegmentsWhole()
    {
        HttpRequest request;
        // Only the last segment is encoded, not the whole URL. Its slash, question mark, hash and
        // plus must reach the server still escaped, so that the path is not split and no query
        // begins.
        request.url = m_server.url("/user/search/") + resturl::encodeSegment(QStringLiteral("a/b?c#d+e"));
        QVERIFY(run(HttpClient(), request).response);
        QCOMPARE(m_server.lastRequest().path, QStringLiteral("/user/search/a%2Fb%3Fc%23d%2Be"));
        QVERIFY(!m_server.lastRequest().hasQuery);
    }

    void decodesReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonValue>("data");
        // clang-format off
        QTest::newRow("object") << QByteArray("{\"a\":1}") << QJsonValue(QJsonObject{{"a", 1}});
        QTest::newRow("array") << QByteArray("[1,2]") << QJsonValue(QJsonArray{1, 2});
        // A bare scalar counts as JSON too, although it is neither an object nor an array.
        QTest::newRow("scalar") << QByteArray("true") << QJsonValue(true);
        // A body that does not parse is handed over as text instead of failing the request, even
        // though the server calls it JSON.
        QTest::newRow("text") << QByteArray("<html>oops</html>") << QJsonValue(QStringLiteral("<html>oops</html>"));
        // An empty body becomes an empty string, not null and not undefined.
        QTest::newRow("empty") << QByteArray() << QJsonValue(QString());
        // clang-format on
    }
    void decodesReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QJsonValue, data);
        m_server.enqueue(ScriptedReply::text(body, 200, "application/json"));
        HttpRequest request;
        request.url = m_server.url("/x");
        const Outcome outcome = run(HttpClient(), request);
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->statusCode, 200);
        QCOMPARE(outcome.response->data, data);
    }

    void failsWithTheReplyOrWithout_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("data");
        // clang-format off
        QTest::newRow("4xx with message") << ScriptedReply::json(QJsonObject{{"message", "NOPE"}}, 409)
                                          << int(HttpFailureKind::badResponse) << 409
                                          << QJsonValue(QJsonObject{{"message", "NOPE"}});
        QTest::newRow("5xx") << ScriptedReply::text("down", 503) << int(HttpFailureKind::badResponse) << 503
                             << QJsonValue(QStringLiteral("down"));
        // Without a reply there is no status, which the table writes as 0. The data column is then
        // not looked at.
        QTest::newRow("dropped") << ScriptedReply::dropped() << int(HttpFailureKind::connectionError) << 0
                                 << QJsonValue(QJsonValue::Undefined);
        // clang-format on
    }
    void failsWithTheReplyOrWithout()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QJsonValue, data);
        // The same reply is given to as many requests as arrive, and the last check asks for at
        // least one. A request repeated after a dropped connection therefore does not upset the
        // row.
        m_server.replyAlways(reply);
        HttpRequest request;
        request.url = m_server.url("/fail");
        const Outcome outcome = run(HttpClient(), request);
        QVERIFY(outcome.error);
        QCOMPARE(int(outcome.error->kind()), kind);
        QCOMPARE(outcome.error->statusCode(), status);
        // An error carries a response exactly when the server answered: 409 and 503 do, the
        // dropped connection does not.
        QCOMPARE(outcome.error->response().has_value(), status != 0);
        // Guards the access below, since there is no response to open when the status is 0.
        if (status)
            QCOMPARE(outcome.error->response()->data, data);
        QVERIFY(!m_server.requests().isEmpty());
    }

    void rewritesBackendErrorsOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("backendErrors");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("rewritten") << true << ScriptedReply::json(QJsonObject{{"message", "NO_GAME_FOUND"}}, 404)
                                   << QStringLiteral("Backend Error [404]: {\"message\":\"NO_GAME_FOUND\"}");
        // With nothing in the body the text simply ends after the colon and blank.
        QTest::newRow("empty body rewritten") << true << ScriptedReply::text({}, 500)
                                              << QStringLiteral("Backend Error [500]: ");
        QTest::newRow("plain client keeps its own")
            << false << ScriptedReply::json(QJsonObject{{"message", "NO_GAME_FOUND"}}, 404)
            << QStringLiteral("HttpClient: GET %1 answered with status 404");
        // Rewriting needs a status and a body, so with no reply the client's own message stays
        // even though the option is on.
        QTest::newRow("no reply passes unchanged") << true << ScriptedReply::dropped()
                                                   << QStringLiteral("HttpClient: GET %1 failed: RemoteHostClosedError");
        // clang-format on
    }
    void rewritesBackendErrorsOnlyWhenAsked()
    {
        QFETCH(bool, backendErrors);
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, message);
        m_server.replyAlways(reply);
        HttpClient::Options options;
        options.backendErrors = backendErrors;
        HttpRequest request;
        request.url = m_server.url("/games/1");
        const Outcome outcome = run(HttpClient(options), request);
        QVERIFY(outcome.error);
        // Only messages with the %1 marker get the URL filled in, because the server's address is
        // not known when the table is written and Qt warns when arg() finds no marker.
        QCOMPARE(outcome.error->message(), message.contains("%1") ? message.arg(request.url) : message);
    }

    void reportsServerErrorsWhenAsked_data()
    {
        QTest::addColumn<bool>("hooked");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("reports");
        QTest::newRow("500 reported") << true << 500 << 1;
        // Together with 500 this covers both ends of the server error range; 404 and 200 lie below
        // it.
        QTest::newRow("599 reported") << true << 599 << 1;
        QTest::newRow("404 not reported") << true << 404 << 0;
        QTest::newRow("200 not reported") << true << 200 << 0;
        QTest::newRow("unhooked client") << false << 500 << 0;
    }
    void reportsServerErrorsWhenAsked()
    {
        QFETCH(bool, hooked);
        QFETCH(int, status);
        QFETCH(int, reports);
        // The pointer is shared: the global setting keeps the reporter alive for the client, and
        // this handle lets the test read what was recorded.
        auto reporter = std::make_shared<RecordingReporter>();
        setErrorReporter(reporter);
        m_server.enqueue(ScriptedReply::text("trace", status));
        HttpClient::Options options;
        options.reportServerErrors = hooked;
        HttpRequest request;
        // The key in the query is there to be hidden: the reported URL must show key=REDACTED
        // instead of its value.
        request.url = resturl::withQuery(m_server.url("/user/info"), {{"key", "sekrit"}});
        // The outcome is dropped on purpose. Some rows succeed and others fail, and the number of
        // reports is what counts here.
        run(HttpClient(options), request);
        QCOMPARE(reporter->reports.size(), reports);
        if (reports) {
            QCOMPARE(reporter->reports[0].status, status);
            QCOMPARE(reporter->reports[0].data, QByteArray("trace"));
            QCOMPARE(reporter->reports[0].url.toString(), m_server.url("/user/info?key=REDACTED"));
        }
    }

    void connectTimeoutFires()
    {
        FullListener listener;
        HttpClient::Options options;
        // The listener must keep the connection from being made, so this limit is what ends the
        // wait. The result has to be the connect time-out, which is a different kind from a
        // refused or broken connection.
        options.connectTimeout = 300ms;
        HttpRequest request;
        request.url = QStringLiteral("http://127.0.0.1:%1/user/info").arg(listener.port());
        const Outcome outcome = run(HttpClient(options), request);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), HttpFailureKind::connectionTimeout);
        QVERIFY(!outcome.error->response());
    }

    void receiveTimeoutFiresOnSilenceAfterTheReplyBegan()
    {
        // Eleven bytes of a declared hundred arrive and then nothing more, so the silence falls in
        // the middle of a reply.
        m_server.enqueue(ScriptedReply::stalled("{\"partial\":", 100));
        HttpClient::Options options;
        options.receiveTimeout = 200ms;
        HttpRequest request;
        request.url = m_server.url("/slow");
        const Outcome outcome = run(HttpClient(options), request);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), HttpFailureKind::receiveTimeout);
    }

    void receiveTimeoutWaitsForTheFirstByte()
    {
        // A reply that starts late but then flows is not a receive time-out.
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"ok", true}}).after(400ms));
        HttpClient::Options options;
        // The first byte comes after 400 ms, twice this limit, so the clock may start only once
        // the reply has begun.
        options.receiveTimeout = 200ms;
        HttpRequest request;
        request.url = m_server.url("/late");
        const Outcome outcome = run(HttpClient(options), request);
        QVERIFY(outcome.response);
    }

    void cancelTokenAbortsTheRequest()
    {
        m_server.enqueue(ScriptedReply::never());
        auto token = std::make_shared<CancelToken>();
        // The timer fires while run() is waiting, so the wait must keep the event loop turning.
        // The lambda holds its own share of the token, which therefore lives at least until the
        // cancel.
        QTimer::singleShot(100ms, token.get(), [token] { token->cancel(QStringLiteral("user left")); });
        HttpRequest request;
        request.url = m_server.url("/hang");
        request.cancelToken = token;
        const Outcome outcome = run(HttpClient(), request);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), HttpFailureKind::cancel);
        QVERIFY(outcome.error->message().contains(QStringLiteral("user left")));
        // The server notices the closed connection a little after the client has given up, hence a
        // check that is tried again for a while.
        QTRY_COMPARE(m_server.abandonedRequests(), 1);
    }

    void logsWithoutSecrets()
    {
        LogCapture capture;
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"token", "reply-token-123"}}));
        HttpRequest request;
        request.method = "POST";
        request.url = resturl::withQuery(m_server.url("/auth/sign-in"), {{"key", "rawg-key-456"}, {"page", "2"}});
        request.headers = {{"Authorization", "Bearer header-token-789"}};
        request.json = QJsonObject{{"password", "pass-word-000"}};
        // The two flags cover the bodies. The key in the URL and the bearer header have no flag
        // here and must be kept out of the log all the same.
        request.secretRequestBody = true;
        request.secretReplyBody = true;
        QVERIFY(run(HttpClient(), request).response);

        m_server.enqueue(ScriptedReply::json(QJsonObject{{"setupKey", "setup-key-111"}}, 500));
        // The rest of the request stays as it was, with both flags still set, so the second
        // exchange tests a failing reply under the same rules.
        request.json.reset();
        const Outcome failed = run(HttpClient(), request);
        QVERIFY(failed.error);

        const QString log = capture.all();
        // These two checks show that the log was really written and that the harmless page
        // parameter survives; an empty log would pass the search for secrets below without proving
        // anything.
        QVERIFY2(log.contains(QStringLiteral("/auth/sign-in")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("page=2")));
        for (const char *secret :
             {"reply-token-123", "rawg-key-456", "header-token-789", "pass-word-000", "setup-key-111"})
            QVERIFY2(!log.contains(QLatin1String(secret)), secret);
        // The error text quotes the URL, so the key must be hidden there as well as in the log.
        QVERIFY(!failed.error->message().contains(QStringLiteral("rawg-key-456")));
    }

    // The counterpart of the test before: without the secret flags both bodies must appear, so
    // hiding them is not the general behaviour.
    void logsOrdinaryBodies()
    {
        LogCapture capture;
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"name", "visible-reply"}}));
        HttpRequest request;
        request.method = "POST";
        request.url = m_server.url("/games/get-by-ids");
        request.json = QJsonObject{{"ids", QJsonArray{"visible-id"}}};
        QVERIFY(run(HttpClient(), request).response);
        QVERIFY(capture.all().contains(QStringLiteral("visible-id")));
        QVERIFY(capture.all().contains(QStringLiteral("visible-reply")));

        HttpClient::Options quiet;
        quiet.logging = false;
        // Lines from the first run are thrown away, so whatever is found afterwards could only
        // come from the client with logging off.
        capture.lines.clear();
        QVERIFY(run(HttpClient(quiet), request).response);
        QVERIFY(capture.lines.isEmpty());
    }

    // A reply stops at the client's ceiling: aborted as soon as its declared length or the
    // bytes read pass it, never read whole first, and it fails as a failure without reply.
    void repliesStopAtTheCeiling_data()
    {
        constexpr qint64 limit = 64 * 1024;
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<bool>("refused");
        // The brackets and quotes take four bytes, so with limit - 4 letters the body is exactly
        // 65536 bytes long, the largest that may pass.
        const QByteArray fits = "[\"" + QByteArray(limit - 4, 'x') + "\"]";
        // Four bytes past the limit: 65536 letters and the same four marks make 65540.
        const QByteArray over = "[\"" + QByteArray(limit, 'x') + "\"]";
        // clang-format off
        QTest::newRow("declared past it, never sent") << ScriptedReply::stalled("[", 100 * limit) << true;
        // Forty times the limit in blanks comes first. Blanks before a value are valid JSON, so
        // size alone can be the reason to refuse it.
        QTest::newRow("undeclared chunks past it") << ScriptedReply::inChunks(QByteArray(40 * limit, ' ') + over) << true;
        // Cut to 65537 bytes, the smallest length that must be refused. The cut also breaks the
        // JSON, which must not matter, as the size is what decides.
        QTest::newRow("a body one byte past it") << ScriptedReply::text(over.left(limit + 1)) << true;
        // The limit goes before the status: this must end as too large, not as a bad response with
        // 503.
        QTest::newRow("an error body past it") << ScriptedReply::text(over, 503) << true;
        QTest::newRow("a body at it") << ScriptedReply::text(fits) << false;
        QTest::newRow("chunks within it") << ScriptedReply::inChunks(fits) << false;
        // clang-format on
    }

    void repliesStopAtTheCeiling()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(bool, refused);
        LogCapture capture;
        m_server.enqueue(reply);
        HttpClient::Options options;
        // Must stay equal to the limit used to build the rows, and to the 65536 in the log text
        // checked at the end.
        options.maxReplyBytes = 64 * 1024;
        // Without the ceiling a stalled reply would only end here.
        options.receiveTimeout = 5000ms;
        HttpRequest request;
        request.url = m_server.url("/user/info");
        const Outcome outcome = run(HttpClient(options), request);
        if (!refused) {
            QVERIFY2(outcome.response, outcome.error ? qPrintable(outcome.error->message()) : "no reply");
            // Compares the raw body and not the decoded value, so a reply cut short at the limit
            // would show.
            QCOMPARE(outcome.response->body.size(), reply.body.size());
            return;
        }
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), HttpFailureKind::tooLarge);
        QVERIFY(!outcome.error->response());
        QVERIFY2(capture.all().contains(QStringLiteral("passes 65536 bytes")), qPrintable(capture.all()));
    }

    // A large body reaches the HTTP log as its first few kB and its length.
    void bodiesInTheLogAreCut()
    {
        LogCapture capture;
        m_server.enqueue(ScriptedReply::json(QJsonArray{QString(100000, u'z')}));
        HttpRequest request;
        request.method = "POST";
        request.url = m_server.url("/games/get-by-ids");
        request.json = QJsonObject{{"ids", QJsonArray{QString(100000, u'w')}}};
        QVERIFY(run(HttpClient(), request).response);
        // One line for the request and one for the reply, in that order; the checks by index below
        // rely on it.
        QCOMPARE(capture.lines.size(), 2);
        for (const QString &line : std::as_const(capture.lines)) {
            // Twice the body limit leaves room for the method, the URL and the length note around
            // the cut body, yet is far below the 100000 characters sent.
            QVERIFY2(line.size() < 2 * loggedBodyCharacters, qPrintable(QString::number(line.size())));
            QVERIFY(line.contains(QStringLiteral(" characters)")));
        }
        QVERIFY(capture.lines[0].contains(QStringLiteral("www")));
        QVERIFY(capture.lines[1].contains(QStringLiteral("zzz")));
    }

    void uploadsMultipartWithProgress()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        // Closing writes out what is still buffered, so the upload finds all 2048 bytes in the
        // file.
        file.close();

        QList<std::pair<qint64, qint64>> progress;
        HttpRequest request;
        request.method = "POST";
        request.url = m_server.url("/reports/create");
        request.multipart = QList<MultipartField>{MultipartField::text(QStringLiteral("type"), QStringLiteral("1")),
                                                  MultipartField::file(QStringLiteral("media"), path)};
        // The callback writes to a local list by reference. That list is declared before the
        // request, so it outlives it.
        request.onSendProgress = [&progress](qint64 sent, qint64 total) { progress.append({sent, total}); };
        QVERIFY(run(HttpClient(), request).response);

        const RecordedRequest seen = m_server.lastRequest();
        QVERIFY(seen.header("Content-Type").startsWith("multipart/form-data; boundary="));
        // A text field has its disposition line, an empty line and the value, with no content type
        // of its own.
        QVERIFY(seen.body.contains("Content-Disposition: form-data; name=\"type\"\r\n\r\n1\r\n"));
        QVERIFY(seen.body.contains("name=\"media\"; filename=\"shot.png\""));
        QVERIFY(seen.body.contains(QByteArray(2048, 'x')));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().first, progress.last().second);
        // The total counts the whole multipart body, with its boundaries and part headers, so it
        // must be larger than the file's 2048 bytes.
        QVERIFY(progress.last().second > 2048);
    }

    void missingMultipartFileFailsBeforeSending()
    {
        HttpRequest request;
        request.method = "POST";
        request.url = m_server.url("/reports/create");
        request.multipart = QList<MultipartField>{
            MultipartField::file(QStringLiteral("media"), QStringLiteral("/nonexistent/x.png"))};
        const Outcome outcome = run(HttpClient(), request);
        QVERIFY(!outcome.response);
        // A file that cannot be read is not an HTTP failure, so it arrives as another exception,
        // and its text must name the field.
        QVERIFY(!outcome.error);
        QVERIFY(outcome.otherError.contains(QStringLiteral("media")));
        QVERIFY(m_server.requests().isEmpty());
    }

    void rejectsANonHttpUrl()
    {
        HttpRequest request;
        request.url = QStringLiteral("not a url");
        const Outcome outcome = run(HttpClient(), request);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), HttpFailureKind::unknown);
    }

    void worksOnAWorkerThread()
    {
        m_server.enqueue(ScriptedReply::json(QJsonArray{1}));
        // The URL is made before the thread starts, so the worker needs no access to the server
        // object.
        const QString url = m_server.url("/from-thread");
        std::optional<QJsonValue> data;
        QThread *thread = QThread::create([url, &data] {
            HttpRequest request;
            request.url = url;
            // Client and wait both live on the worker. The result goes to a local of the test,
            // which is read only after the thread has finished.
            data = testkit::awaitTask(HttpClient().send(request)).data;
        });
        thread->start();
        // Waits with this thread's event loop still running. A plain wait() would hold up whatever
        // needs that loop, including a server that answers from it.
        QTRY_VERIFY(thread->isFinished());
        delete thread;
        QVERIFY(data);
        QCOMPARE(*data, QJsonValue(QJsonArray{1}));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
