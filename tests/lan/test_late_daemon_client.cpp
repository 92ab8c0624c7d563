/*
 * Checks when the client loads gRPC and what callers get when the daemon, the client or the module
 * is gone. The first test reads the libraries mapped into the whole process, so it has to run
 * before another test makes a call; Qt Test runs the slots in the order they are declared. Replies
 * come through the event loop after the call has returned, so the tests first check that nothing
 * has arrived and then wait.
 */
#include "lan/late_daemon_client.h"
#include "platform/late_module.h"
#include "support/mapped_libraries.h"

#include <QTcpServer>
#include <QTest>

// The daemon client loads gRPC at its first call, not when it is made; a missing module
// answers every call with an error that says so.
class TestLateDaemonClient : public QObject
{
    Q_OBJECT

    static bool mapsGrpc()
    {
        for (const QString &library : testkit::mappedLibraries()) {
            if (library.contains(QLatin1String("libgrpc")) || library.contains(QLatin1String("libprotobuf")))
                return true;
        }
        return false;
    }

    // A loopback port that nothing listens on.
    static quint16 closedPort()
    {
        // The system picks a free port, and the socket closes when the function returns, so a
        // later connection to that port is refused. 0 means no port could be had.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return 0;
        return server.serverPort();
    }

private slots:
    void loadsOnFirstCallAndReportsAnUnreachableDaemon()
    {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        LateDaemonClient client(QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(!client.isMade());
        QVERIFY(!LateDaemonClient::processModule().isLoaded());
        QVERIFY(!mapsGrpc());

        std::optional<daemonrpc::Reply<daemonrpc::PingResponse>> reply;
        client.ping(std::chrono::milliseconds(1000), [&reply](const auto &answer) { reply = answer; });
        // Never answered inside the call.
        QVERIFY(!reply);
        QVERIFY2(client.isMade(), qPrintable(LateDaemonClient::processModule().error()));
        QVERIFY(mapsGrpc());
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 10000);
        QVERIFY(!reply->ok());
        // Both codes fit an unreachable daemon: the connection is refused, or the 1 s deadline
        // passes first.
        QVERIFY2(reply->error.startsWith(QLatin1String("UNAVAILABLE"))
                     || reply->error.startsWith(QLatin1String("DEADLINE_EXCEEDED")),
                 qPrintable(reply->error));
    }

    void aReplyAfterTheClientIsGoneIsDropped()
    {
        bool called = false;
        {
            LateDaemonClient client(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
            // The client is destroyed at the end of this block with its ping still open. The 1.5 s
            // wait below outlasts the ping's 1 s deadline, so a reply that was not dropped would
            // show.
            client.ping(std::chrono::milliseconds(1000), [&called](const auto &) { called = true; });
        }
        // A while for a callback that should never come.
        QTest::qWait(1500);
        QVERIFY(!called);
    }

    void aMissingModuleAnswersEveryCallWithItsError()
    {
        LateModule absent(QStringLiteral("tervalin_absent_module"));
        LateDaemonClient client(QString(), &absent);
        QStringList errors;
        client.ping(std::chrono::milliseconds(1000), [&errors](const auto &reply) { errors << reply.error; });
        client.connect(daemonrpc::ConnectRequest{}, std::chrono::milliseconds(1000),
                       [&errors](const auto &reply) { errors << reply.error; });
        client.disconnect(std::chrono::milliseconds(1000), [&errors](const auto &reply) { errors << reply.error; });
        daemonrpc::StatusHandlers handlers;
        handlers.end = [&errors](const QString &error) { errors << error; };
        const auto stream = client.subscribeStatus(std::move(handlers));
        // A cancelled stream of a missing module ends silently.
        daemonrpc::StatusHandlers silent;
        // This text lacks the words the last loop looks for, so a wrongly reported end would fail
        // there as well as in the count.
        silent.end = [&errors](const QString &) { errors << QStringLiteral("cancelled stream ended"); };
        client.subscribeStatus(std::move(silent))->cancel();
        QVERIFY(errors.isEmpty());
        // Four errors: ping, connect, disconnect and the stream that was not cancelled.
        QTRY_COMPARE(errors.size(), 4);
        // A while for a fifth error that should never come.
        QTest::qWait(50);
        QCOMPARE(errors.size(), 4);
        QVERIFY(!client.isMade());
        for (const QString &error : errors)
            QVERIFY2(error.contains(QLatin1String("libtervalin_absent_module.so is missing")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestLateDaemonClient)
#include "test_late_daemon_client.moc"
