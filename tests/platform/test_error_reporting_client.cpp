#include "platform/app_log.h"
#include "platform/error_reporting_client.h"
#include "platform/redaction.h"
#include "support/fake_rest_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <stdexcept>

namespace {

struct Envelope {
    QJsonObject header;
    QJsonObject itemHeader;
    QByteArray item;
    QJsonObject event;
};

Envelope parseEnvelope(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    Envelope envelope;
    envelope.header = QJsonDocument::fromJson(lines.value(0)).object();
    envelope.itemHeader = QJsonDocument::fromJson(lines.value(1)).object();
    envelope.item = lines.value(2);
    envelope.event = QJsonDocument::fromJson(envelope.item).object();
    return envelope;
}

// A loopback port with nothing listening on it.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestErrorReportingClient : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    QDateTime m_now = QDateTime(QDate(2026, 12, 16), QTime(16, 0), Qt::UTC);

    std::unique_ptr<ErrorReportingClient> makeClient(const QString &dsn)
    {
        auto client = std::make_unique<ErrorReportingClient>(ErrorReportingClient::Options{dsn, "tervalin@0.1.0"});
        client->setClock([this] { return m_now; });
        return client;
    }

    QString dsn() const { return QStringLiteral("http://pubkey@127.0.0.1:%1/42").arg(m_server.port()); }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void cleanup() { m_server.clear(); }

    void parsesDsn_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("envelopeUrl"); // empty: reporting off
        QTest::addColumn<QString>("key");
        // clang-format off
        QTest::newRow("plain") << "https://abc@o1.ingest.example.io/123" << "https://o1.ingest.example.io/api/123/envelope/"
                               << "abc";
        QTest::newRow("port and prefix") << "http://k:secret@127.0.0.1:9000/sub/path/7"
                                         << "http://127.0.0.1:9000/sub/path/api/7/envelope/" << "k";
        QTest::newRow("spaces trimmed") << "  https://k@h/5 " << "https://h/api/5/envelope/" << "k";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("no key") << "https://h/5" << "" << "";
        QTest::newRow("no project") << "https://k@h/" << "" << "";
        QTest::newRow("project not a number") << "https://k@h/abc" << "" << "";
        QTest::newRow("other scheme") << "ftp://k@h/5" << "" << "";
        QTest::newRow("garbage") << "not a dsn" << "" << "";
        // clang-format on
    }

    void parsesDsn()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, envelopeUrl);
        QFETCH(QString, key);
        const auto parsed = ErrorReportingDsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !envelopeUrl.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->envelopeUrl.toString(), envelopeUrl);
            QCOMPARE(parsed->publicKey, key);
        }
    }

    void redactsTokensAndTheResetPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("bearer") << "sent Authorization: Bearer eyJhb.c-d_e~f+g/h= to x"
                                << "sent Authorization: Bearer [REDACTED]= to x";
        QTest::newRow("two bearers") << "Bearer a Bearer\tb" << "Bearer [REDACTED] Bearer [REDACTED]";
        QTest::newRow("lower case kept") << "bearer abc" << "bearer abc";
        QTest::newRow("reset route") << "go /auth/recover-password-token/s3cr3t?x=1"
                                     << "go /auth/recover-password-token/[REDACTED]?x=1";
        QTest::newRow("reset url encoded") << "to recover-password-token%2Fs3cr3t end"
                                           << "to recover-password-token%2F[REDACTED] end";
        QTest::newRow("nothing secret") << "GET /user/info 200" << "GET /user/info 200";
        // clang-format on
    }

    void redactsTokensAndTheResetPath()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(redactSecrets(text), expected);
    }

    // A server's error body names the user's e-mail or echoes a token as often as not: such
    // fields leave redacted, in the body of a context and in JSON quoted inside a message.
    void secretFieldsOfErrorBodiesAreRedacted_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("secret"); // must not leave
        QTest::addColumn<QString>("kept"); // must leave as it was
        // clang-format off
        QTest::newRow("token") << QByteArray("{\"message\":\"BAD\",\"token\":\"tok-123\"}") << "tok-123" << "BAD";
        QTest::newRow("password") << QByteArray("{\"password\" : \"pw-456\",\"name\":\"Ann\"}") << "pw-456" << "Ann";
        QTest::newRow("email") << QByteArray("{\"email\":\"ann@mail.example\"}") << "ann@mail.example" << "";
        QTest::newRow("nested access token") << QByteArray("{\"user\":{\"accessToken\":\"at-789\"}}") << "at-789" << "user";
        QTest::newRow("setup key") << QByteArray("{\"setupKey\":\"sk-1a2b\"}") << "sk-1a2b" << "";
        QTest::newRow("a number") << QByteArray("{\"resetToken\":918273}") << "918273" << "";
        QTest::newRow("escaped quote") << QByteArray("{\"password\":\"a\\\"b-secret\"}") << "b-secret" << "";
        QTest::newRow("nothing secret") << QByteArray("{\"message\":\"USERNAME_IN_USE\"}") << "" << "USERNAME_IN_USE";
        // clang-format on
    }

    void secretFieldsOfErrorBodiesAreRedacted()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, secret);
        QFETCH(QString, kept);
        auto client = makeClient(dsn());
        QSignalSpy delivered(client.get(), &ErrorReportingClient::delivered);
        client->reportHttpFailure(500, body, QUrl("http://127.0.0.1:1/user/info"));
        ErrorEvent event;
        event.logger = QStringLiteral("main");
        event.message = QStringLiteral("Backend Error [500]: ") + QString::fromUtf8(body);
        event.contexts.insert(QStringLiteral("main"), QJsonObject{{"response_data", QString::fromUtf8(body)}});
        client->captureEvent(event);
        QTRY_COMPARE(delivered.size(), 2);
        for (const RecordedRequest &request : m_server.requests()) {
            const QString sent = QString::fromUtf8(request.body);
            if (!secret.isEmpty())
                QVERIFY2(!sent.contains(secret), qPrintable(sent));
            QVERIFY2(sent.contains(kept), qPrintable(sent));
            QCOMPARE(sent.contains(QStringLiteral("[REDACTED]")), !secret.isEmpty());
        }
    }

    void logLinesAreRedactedBeforeAnyoneSeesThem()
    {
        AppLogger log;
        QStringList seen;
        log.addObserver([&seen](const AppLogger::Record &record) { seen << record.message + record.exception; });
        log.info(QStringLiteral("header Bearer tok123"));
        log.error(QStringLiteral("route /auth/recover-password-token/abc failed: "),
                  std::make_exception_ptr(std::runtime_error("Bearer zzz")));
        QCOMPARE(seen,
                 (QStringList{"header Bearer [REDACTED]",
                              "route /auth/recover-password-token/[REDACTED] failed: Bearer [REDACTED]"}));
    }

    void envelopeReachesTheServerWithBreadcrumbsTagsAndContexts()
    {
        auto client = makeClient(dsn());
        QVERIFY(client->isEnabled());
        client->addBreadcrumb(Breadcrumb{{}, "main", "info", "started", "default"});
        client->addBreadcrumb(Breadcrumb{{}, "main", "debug", "token Bearer abc.def", "default"});
        client->addBreadcrumb(Breadcrumb{{}, "router", "info", "/auth/recover-password-token/XYZ", "navigation"});
        ErrorEvent event;
        event.logger = "main";
        event.message = "save failed with Bearer qqq";
        event.exceptionType = "HttpError";
        event.exceptionValue = "status 500";
        event.tags.insert("main", "true");
        event.contexts.insert(
            "main",
            QJsonObject{{"message", "save failed"}, {"request_url", "http://x/auth/recover-password-token/XYZ"}});
        QSignalSpy delivered(client.get(), &ErrorReportingClient::delivered);
        client->captureEvent(event);
        QVERIFY(delivered.wait(5000));
        QCOMPARE(delivered.at(0).at(0).toInt(), 200);

        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.path, "/api/42/envelope/");
        QCOMPARE(request.header("Content-Type"), "application/x-sentry-envelope");
        const QByteArray auth = request.header("X-Sentry-Auth");
        QVERIFY2(auth.startsWith("Sentry sentry_version=7, ") && auth.contains("sentry_key=pubkey")
                     && auth.contains("sentry_client=tervalin.native/tervalin@0.1.0"),
                 auth.constData());
        QVERIFY(!request.body.contains("XYZ"));
        QVERIFY(!request.body.contains("abc.def"));
        QVERIFY(!request.body.contains("qqq"));

        const Envelope envelope = parseEnvelope(request.body);
        const QString eventId = envelope.header.value("event_id").toString();
        QCOMPARE(eventId.size(), 32);
        QCOMPARE(envelope.header.value("dsn").toString(), dsn());
        QCOMPARE(envelope.itemHeader.value("type").toString(), "event");
        QCOMPARE(envelope.itemHeader.value("length").toInt(), envelope.item.size());
        const QJsonObject &e = envelope.event;
        QCOMPARE(e.value("event_id").toString(), eventId);
        QCOMPARE(e.value("level").toString(), "error");
        QCOMPARE(e.value("logger").toString(), "main");
        QCOMPARE(e.value("release").toString(), "tervalin@0.1.0");
        QCOMPARE(e.value("message").toObject().value("formatted").toString(), "save failed with Bearer [REDACTED]");
        QCOMPARE(e.value("exception").toObject().value("values").toArray().at(0).toObject().value("type").toString(),
                 "HttpError");
        QCOMPARE(e.value("tags").toObject(), (QJsonObject{{"main", "true"}}));
        QCOMPARE(e.value("contexts").toObject().value("main").toObject().value("request_url").toString(),
                 "http://x/auth/recover-password-token/[REDACTED]");
        const QJsonArray crumbs = e.value("breadcrumbs").toObject().value("values").toArray();
        QCOMPARE(crumbs.size(), 3);
        QCOMPARE(crumbs.at(1).toObject().value("message").toString(), "token Bearer [REDACTED]");
        QCOMPARE(crumbs.at(1).toObject().value("level").toString(), "debug");
        QCOMPARE(crumbs.at(2).toObject().value("category").toString(), "router");
        QCOMPARE(crumbs.at(2).toObject().value("message").toString(), "/auth/recover-password-token/[REDACTED]");
        QCOMPARE(crumbs.at(0).toObject().value("timestamp").toString(), "2026-12-16T16:00:00.000Z");
    }

    void keepsTheLastHundredBreadcrumbs()
    {
        auto client = makeClient(QString());
        for (int i = 0; i < 150; ++i)
            client->addBreadcrumb(Breadcrumb{{}, "main", "info", QString::number(i), "default"});
        QCOMPARE(client->breadcrumbs().size(), size_t(100));
        QCOMPARE(client->breadcrumbs().front().message, "50");
        QCOMPARE(client->breadcrumbs().back().message, "149");
    }

    // The service's hold-back is honoured: nothing is sent until it ends.
    void rateLimitHoldsLaterEventsBack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter"); // empty: no header
        QTest::addColumn<int>("holdSeconds");
        // clang-format off
        QTest::newRow("429 with Retry-After") << 429 << QByteArray("30") << 30;
        QTest::newRow("429 without header") << 429 << QByteArray() << 60;
        QTest::newRow("503 with Retry-After") << 503 << QByteArray("5") << 5;
        // clang-format on
    }

    void rateLimitHoldsLaterEventsBack()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, holdSeconds);
        ScriptedReply limited = ScriptedReply::text("", status);
        if (!retryAfter.isEmpty())
            limited.headers.append({"Retry-After", retryAfter});
        m_server.enqueue(limited);

        auto client = makeClient(dsn());
        QSignalSpy delivered(client.get(), &ErrorReportingClient::delivered);
        QSignalSpy dropped(client.get(), &ErrorReportingClient::dropped);
        client->captureEvent(ErrorEvent{"error", "main", "first", {}, {}, {}, {}});
        QVERIFY(delivered.wait(5000));
        QCOMPARE(delivered.at(0).at(0).toInt(), status);
        QCOMPARE(client->limitedUntil(), m_now.addSecs(holdSeconds));

        client->captureEvent(ErrorEvent{"error", "main", "held back", {}, {}, {}, {}});
        m_now = m_now.addSecs(holdSeconds - 1);
        client->captureEvent(ErrorEvent{"error", "main", "still held back", {}, {}, {}, {}});
        QCOMPARE(dropped.count(), 2);
        QCOMPARE(dropped.at(0).at(0).toString(), "rate limited");

        m_now = m_now.addSecs(1);
        client->captureEvent(ErrorEvent{"error", "main", "after", {}, {}, {}, {}});
        QVERIFY(delivered.wait(5000));
        QCOMPARE(m_server.requests().size(), 2);
        QVERIFY(m_server.lastRequest().body.contains("after"));
    }

    void unreachableEndpointChangesNothing()
    {
        auto client = makeClient(QStringLiteral("http://k@127.0.0.1:%1/1").arg(closedPort()));
        QSignalSpy delivered(client.get(), &ErrorReportingClient::delivered);
        client->reportUncaught("SocketsService", std::make_exception_ptr(std::runtime_error("boom")));
        client->captureEvent(ErrorEvent{});
        QVERIFY(delivered.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 2, 5000);
        QCOMPARE(delivered.at(0).at(0).toInt(), 0);
        QVERIFY(!client->limitedUntil().isValid());
    }

    void emptyDsnSendsNothing()
    {
        auto client = makeClient(QString());
        QVERIFY(!client->isEnabled());
        QSignalSpy dropped(client.get(), &ErrorReportingClient::dropped);
        client->reportHttpFailure(500, "{}", QUrl("http://x"));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(m_server.requests().size(), 0);
    }

    void serverFailuresOfTheUserServiceBecomeEvents()
    {
        auto client = makeClient(dsn());
        QSignalSpy delivered(client.get(), &ErrorReportingClient::delivered);
        client->reportHttpFailure(502, "{\"message\":\"UPSTREAM\"}", QUrl("http://127.0.0.1:1/user/info"));
        QVERIFY(delivered.wait(5000));
        const QJsonObject context
            = parseEnvelope(m_server.lastRequest().body).event.value("contexts").toObject().value("http").toObject();
        QCOMPARE(context.value("response_statusCode").toInt(), 502);
        QCOMPARE(context.value("response_data").toString(), "{\"message\":\"UPSTREAM\"}");
        QCOMPARE(context.value("request_url").toString(), "http://127.0.0.1:1/user/info");
        QCOMPARE(context.value("backend_error_message").toString(), "UPSTREAM");
    }
};

QTEST_GUILESS_MAIN(TestErrorReportingClient)
#include "test_error_reporting_client.moc"
