#include "services/http_client.h"
#include "support/await_task.h"
#include "support/test_backend.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

// A sign-in after the client's connections to the backend have sat idle, against the real
// backend with its keep-alive and headers timeout made short.
class TestSignInAfterIdle : public QObject
{
    Q_OBJECT

    TestBackend m_backend;
    static constexpr int kKeepAliveMs = 200;
    static constexpr int kHeadersTimeoutMs = 600;

private slots:
    void initTestCase()
    {
        TestBackend::Options options;
        options.keepAliveMs = kKeepAliveMs;
        options.headersTimeoutMs = kHeadersTimeoutMs;
        QVERIFY2(m_backend.start(options), qPrintable(m_backend.errorString()));
    }

    // The network access manager keeps connections it opened and has not used yet (as it does
    // for a burst of requests, one more than the burst needed). Past the backend's keep-alive
    // and headers timeout, the next request may go on one of them: the sign-in is answered.
    void aSignInAfterIdleIsAnsweredFirstTime_data()
    {
        QTest::addColumn<int>("spares");
        QTest::newRow("one spare connection") << 1;
        QTest::newRow("several") << 4;
    }
    void aSignInAfterIdleIsAnsweredFirstTime()
    {
        QFETCH(int, spares);
        const TestBackend::User user = m_backend.createUser(QStringLiteral("idler%1").arg(spares));
        const QUrl url(m_backend.url());
        for (int i = 0; i < spares; ++i)
            networkAccessManager().connectToHost(url.host(), quint16(url.port()));
        // Past the keep-alive and the headers timeout with the time its check takes.
        QTest::qWait(kHeadersTimeoutMs + kHeadersTimeoutMs / 2 + 100);
        HttpRequest signIn;
        signIn.method = "POST";
        signIn.url = m_backend.url(QStringLiteral("/auth/sign-in"));
        signIn.json = QJsonObject{{"username", user.username}, {"password", user.password}};
        signIn.secretRequestBody = true;
        signIn.secretReplyBody = true;
        HttpResponse answer;
        try {
            answer = testkit::awaitTask(HttpClient().send(signIn));
        } catch (const HttpError &error) {
            QFAIL(qPrintable(QStringLiteral("the first sign-in failed: ") + QString::fromUtf8(error.what())));
        }
        QCOMPARE(answer.statusCode, 200);
        QVERIFY(!answer.data.toObject().value(QLatin1String("token")).toString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSignInAfterIdle)
#include "test_sign_in_after_idle.moc"
