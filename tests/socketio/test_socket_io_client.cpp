// The socket.io client against the real socket.io server (backend).
#include "platform/app_log.h"
#include "socketio/socket_io_client.h"
#include "support/test_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace socketio;

namespace {

const QString token = QStringLiteral("test-token");

// Short delays, so reconnections happen within a test.
SocketIoOptions fastOptions(const QJsonObject &auth = {{QStringLiteral("token"), token}})
{
    // Starts from the defaults and changes only what the tests need. Waits elsewhere, such as the
    // 600 ms ones that show nothing was retried, are sized against these delays, so longer delays
    // here would make them prove less.
    SocketIoOptions options;
    options.auth = auth;
    options.extraHeaders = {{QByteArray("fcm_token"), QByteArray("")}};
    options.reconnectionDelay = std::chrono::milliseconds(50);
    options.reconnectionDelayMax = std::chrono::milliseconds(200);
    return options;
}

// An empty array gives an empty object, so a polled check can run before the server has recorded
// anything: it reads a default value and is tried again.
QJsonObject lastOf(const QJsonArray &array)
{
    return array.isEmpty() ? QJsonObject() : array.last().toObject();
}

} // namespace

// Runs the client against one backend that the tests share. init() readies it before each test and
// data row, the test creates its own clients, and their work happens while a QTRY macro or qWait()
// turns the event loop, as client and test live on the same thread. Checks come from two sides:
// the client's signals and state, and what the server recorded. A test that claims something does
// not happen has to wait a while first, since an immediate check would pass whatever the client
// does.
class TestSocketIoClient : public QObject
{
    Q_OBJECT

    TestBackend m_backend;
    // True once a test has started the backend with its own options; init() reads it to bring the
    // default backend back.
    bool m_customBackend = false;

    // A server of the test's own, for a heartbeat or payload limit of its own.
    bool startBackend(const TestBackend::Options &options)
    {
        // Set before start(), so that a failed start also makes the next init() start the default
        // backend again.
        m_customBackend = true;
        if (!m_backend.start(options)) {
            qWarning("%s", qPrintable(m_backend.errorString()));
            return false;
        }
        return true;
    }

private slots:
    void init()
    {
        // The backend is started only when needed: for the first test, when there is no port yet,
        // or after a test that used its own options. Otherwise the running one is kept.
        if (m_customBackend || !m_backend.port()) {
            m_customBackend = false;
            QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        }
        // Tests count handshakes and events from zero, so the records of the previous test have to
        // go even when the backend keeps running.
        m_backend.reset();
    }

    void cleanup()
    {
        // Let the closed clients of this test reach the server before the next one reads it.
        QTest::qWait(20);
    }

    void defaultsAreTheReferenceClients()
    {
        const SocketIoOptions options;
        QVERIFY(options.autoConnect);
        QVERIFY(options.reconnection);
        // -1 stands for no limit. keepsRetryingWithoutALimit() relies on it, as fastOptions()
        // leaves this value alone.
        QCOMPARE(options.reconnectionAttempts, -1);
        QCOMPARE(options.reconnectionDelay, std::chrono::milliseconds(1000));
        QCOMPARE(options.reconnectionDelayMax, std::chrono::milliseconds(5000));
        QCOMPARE(options.randomizationFactor, 0.5);
        QCOMPARE(options.timeout, std::chrono::milliseconds(20000));
    }

    void rejectsUnusableUrls_data()
    {
        QTest::addColumn<QString>("url");
        // clang-format off
        QTest::newRow("ftp") << "ftp://127.0.0.1/";
        QTest::newRow("no host") << "http:///";
        QTest::newRow("garbage") << "::not a url";
        // clang-format on
    }

    void rejectsUnusableUrls()
    {
        QFETCH(QString, url);
        // The constructor itself throws, so an unusable URL never yields a client object that
        // could be opened later.
        QVERIFY_THROWS_EXCEPTION(SocketIoError, SocketIoClient(QUrl(url), fastOptions()));
    }

    void handshakeCarriesTokenHeaderAndNamespace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("nsp");
        // clang-format off
        QTest::newRow("root, empty path") << "" << "/";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("named namespace") << "/chat" << "/chat";
        // clang-format on
    }

    void handshakeCarriesTokenHeaderAndNamespace()
    {
        QFETCH(QString, path);
        QFETCH(QString, nsp);
        SocketIoClient client(QUrl(m_backend.url(path)), fastOptions());
        QCOMPARE(client.nsp(), nsp);
        // The path of the given URL selects the namespace and is not what is requested over HTTP:
        // for /chat, nsp() is "/chat" while the engine URL still points to /socket.io/.
        QCOMPARE(client.engineUrl().path(), QStringLiteral("/socket.io/"));
        // The constructor has already begun to connect, since autoConnect defaults to true. The
        // answer is handled only once the event loop turns in the QTRY line, so a spy created here
        // misses nothing.
        QSignalSpy connected(&client, &SocketIoClient::connected);
        QTRY_COMPARE(connected.size(), 1);
        QVERIFY(client.isConnected());

        const QJsonObject handshake = lastOf(m_backend.handshakes());
        QCOMPARE(handshake.value(QLatin1String("nsp")).toString(), nsp);
        QCOMPARE(handshake.value(QLatin1String("auth")).toObject(), QJsonObject({{QStringLiteral("token"), token}}));
        const QJsonObject headers = handshake.value(QLatin1String("headers")).toObject();
        QVERIFY(headers.contains(QLatin1String("fcm_token")));
        QCOMPARE(headers.value(QLatin1String("fcm_token")).toString(), QString());
        // The id the client reports has to be the one the server knows the socket by, because
        // other tests match recorded events to a client through it.
        QCOMPARE(lastOf(m_backend.connections()).value(QLatin1String("id")).toString(), client.id());
    }

    void everyClientIsANewConnection()
    {
        SocketIoClient first(QUrl(m_backend.url()), fastOptions());
        // Same URL and options as the first client, yet it must open a connection of its own and
        // not share the first one's.
        SocketIoClient second(QUrl(m_backend.url()), fastOptions());
        QTRY_VERIFY(first.isConnected() && second.isConnected());
        QVERIFY(first.id() != second.id());
        QCOMPARE(m_backend.liveConnections(), 2);
    }

    void connectErrorOnARefusedHandshake_data()
    {
        QTest::addColumn<QJsonObject>("auth");
        QTest::addColumn<QString>("reason");
        // clang-format off
        QTest::newRow("bad token") << QJsonObject{{QStringLiteral("token"), QStringLiteral("wrong")}} << "invalid token";
        QTest::newRow("null token") << QJsonObject{{QStringLiteral("token"), QJsonValue::Null}} << "no token";
        QTest::newRow("no auth") << QJsonObject{} << "no token";
        // clang-format on
    }

    // The refusal comes as a connect error packet over a working websocket, so connectError fires
    // and transportError must stay silent. The signal's first argument is the message, its second
    // the data object that holds the reason.
    void connectErrorOnARefusedHandshake()
    {
        QFETCH(QJsonObject, auth);
        QFETCH(QString, reason);
        SocketIoClient client(QUrl(m_backend.url()), fastOptions(auth));
        QSignalSpy connectError(&client, &SocketIoClient::connectError);
        QSignalSpy connected(&client, &SocketIoClient::connected);
        QSignalSpy transportError(&client, &SocketIoClient::transportError);
        QTRY_COMPARE(connectError.size(), 1);
        QCOMPARE(connectError[0][0].toString(), QStringLiteral("unauthorized"));
        QCOMPARE(connectError[0][1].value<QJsonValue>().toObject().value(QLatin1String("reason")).toString(), reason);
        // Inactive means that the client has given up and no retry is pending. The wait below
        // spans three of the longest delays of 200 ms, so a retry would show up as a second
        // handshake.
        QVERIFY(!client.isActive());
        // A refusal is final: well past the reconnection delay nothing was tried again.
        QTest::qWait(600);
        QCOMPARE(m_backend.handshakes().size(), 1);
        QCOMPARE(connected.size(), 0);
        QCOMPARE(transportError.size(), 0);
        QCOMPARE(connectError.size(), 1);
    }

    void clientEventsReachTheServer_data()
    {
        QTest::addColumn<QJsonArray>("args");
        // An event without arguments and one with a null argument differ on the wire,
        // ["chat:message"] against ["chat:message",null], and the server has to see that
        // difference.
        QTest::newRow("no argument") << QJsonArray{};
        QTest::newRow("explicit null") << QJsonArray{QJsonValue::Null};
        // clang-format off
        QTest::newRow("object") << QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")}, {QStringLiteral("type"), 0}}};
        QTest::newRow("text") << QJsonArray{QStringLiteral("ñandú €")};
        QTest::newRow("two arguments") << QJsonArray{1, QJsonArray{true, false}};
        // clang-format on
    }

    void clientEventsReachTheServer()
    {
        QFETCH(QJsonArray, args);
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QTRY_VERIFY(client.isConnected());
        client.emitEvent(QStringLiteral("chat:message"), args);
        QTRY_COMPARE(m_backend.events(QStringLiteral("chat:message")).size(), 1);
        const QJsonObject event = m_backend.events(QStringLiteral("chat:message"))[0].toObject();
        QCOMPARE(event.value(QLatin1String("args")).toArray(), args);
        // No callback was given, so the packet must carry no id and the server must see no request
        // for an acknowledgement.
        QCOMPARE(event.value(QLatin1String("ack")).toBool(), false);
        QCOMPARE(event.value(QLatin1String("socket")).toString(), client.id());
    }

    void serverEventsReachTheHandlers_data()
    {
        QTest::addColumn<QJsonArray>("args");
        QTest::newRow("no argument") << QJsonArray{};
        QTest::newRow("explicit null") << QJsonArray{QJsonValue::Null};
        // clang-format off
        QTest::newRow("object") << QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("u")}}};
        QTest::newRow("text") << QJsonArray{QStringLiteral("match-1")};
        QTest::newRow("two arguments") << QJsonArray{1, 2};
        // clang-format on
    }

    void serverEventsReachTheHandlers()
    {
        QFETCH(QJsonArray, args);
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QList<QJsonArray> received;
        QList<QJsonArray> others;
        // Both flags start with the value that fails, so the checks below pass only if the handler
        // has really set them.
        bool onUiThread = false;
        bool replyOffered = true;
        client.on(QStringLiteral("match:cancelled"), [&](const QJsonArray &a, const SocketIoClient::Reply &reply) {
            received << a;
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Reply converts to false when the server asked for no answer, so a handler has to
            // test it before calling it.
            replyOffered = bool(reply);
        });
        // Registered under another name to show that events are routed by name; this handler must
        // stay silent.
        client.on(QStringLiteral("other"), [&](const QJsonArray &a, const SocketIoClient::Reply &) { others << a; });
        QTRY_VERIFY(client.isConnected());
        m_backend.emitEvent(QStringLiteral("match:cancelled"), args);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0], args);
        QVERIFY(onUiThread);
        QVERIFY(!replyOffered); // the server asked for no acknowledgement
        QVERIFY(others.isEmpty());
    }

    void serverAcknowledgesClientEvents_data()
    {
        QTest::addColumn<bool>("serverAcks");
        QTest::addColumn<QJsonArray>("ackArgs");
        // clang-format off
        QTest::newRow("ack with arguments") << true << QJsonArray{QStringLiteral("ok"), 42};
        QTest::newRow("ack without arguments") << true << QJsonArray{};
        QTest::newRow("no ack") << false << QJsonArray{};
        // clang-format on
    }

    void serverAcknowledgesClientEvents()
    {
        QFETCH(bool, serverAcks);
        QFETCH(QJsonArray, ackArgs);
        // The rule has to be in place before the event is sent, since the server needs it when the
        // event arrives.
        m_backend.setAckRule(QStringLiteral("notification:delete"), serverAcks, ackArgs);
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QTRY_VERIFY(client.isConnected());
        QList<QJsonArray> acks;
        client.emitEvent(QStringLiteral("notification:delete"), {QStringLiteral("n1")},
                         [&acks](const QJsonArray &a) { acks << a; });
        QTRY_COMPARE(m_backend.events(QStringLiteral("notification:delete")).size(), 1);
        // The request for an answer must reach the server in every row, also in the one where the
        // rule tells it to stay quiet.
        QCOMPARE(
            m_backend.events(QStringLiteral("notification:delete"))[0].toObject().value(QLatin1String("ack")).toBool(),
            true);
        if (serverAcks) {
            QTRY_COMPARE(acks.size(), 1);
            QCOMPARE(acks[0], ackArgs);
            // An answered callback is removed from the pending ones, so nothing is left to wait
            // for.
            QCOMPARE(client.pendingAckCount(), 0);
        } else {
            // No ack is due: a while for a wrong one to arrive.
            QTest::qWait(200);
            QCOMPARE(acks.size(), 0);
            // The unanswered callback is still held while the connection lasts. The tests that
            // drop or close the connection show when it is let go.
            QCOMPARE(client.pendingAckCount(), 1);
        }
    }

    void acknowledgesServerEvents()
    {
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        client.on(QStringLiteral("question"), [](const QJsonArray &args, const SocketIoClient::Reply &reply) {
            QVERIFY(reply);
            reply({QJsonObject{{QStringLiteral("echo"), args.first()}}});
            // An event has one acknowledgement, so the second call is ignored; otherwise the
            // server's count at the end would not be 1.
            reply({QStringLiteral("a second answer is not sent")});
        });
        QTRY_VERIFY(client.isConnected());
        // The last argument asks for an acknowledgement, and the call returns with the answer. The
        // handler above runs on this same thread, so the event loop has to keep turning during
        // that wait.
        const QJsonObject answer = m_backend.emitEvent(QStringLiteral("question"), {7}, true);
        QCOMPARE(answer.value(QLatin1String("acked")).toBool(), true);
        QCOMPARE(answer.value(QLatin1String("args")).toArray(), QJsonArray({QJsonObject{{QStringLiteral("echo"), 7}}}));
        QCOMPARE(m_backend.record().value(QLatin1String("acks")).toArray().size(), 1);
    }

    void answersPingsOverSeveralIntervals()
    {
        TestBackend::Options options;
        // With these times a client that sent no pong would be cut off after about 150 + 300 = 450
        // ms, while six pongs take at least 900 ms.
        options.pingInterval = 150;
        options.pingTimeout = 300;
        QVERIFY(startBackend(options));
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QTRY_VERIFY(client.isConnected());
        const QString id = client.id();
        // Six intervals and more: without pongs the server would have closed long ago.
        QTRY_VERIFY_WITH_TIMEOUT(lastOf(m_backend.connections()).value(QLatin1String("pongs")).toInt() >= 6, 10000);
        QVERIFY(client.isConnected());
        // The same id, together with a single recorded connection, rules out a quick reconnection
        // that isConnected() alone would hide.
        QCOMPARE(client.id(), id);
        QCOMPARE(disconnected.size(), 0);
        QCOMPARE(m_backend.connections().size(), 1);
        QCOMPARE(m_backend.liveConnections(), 1);
    }

    void detectsADeadLinkAndReconnects()
    {
        TestBackend::Options options;
        options.pingInterval = 150;
        options.pingTimeout = 150;
        QVERIFY(startBackend(options));
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy connected(&client, &SocketIoClient::connected);
        QTRY_COMPARE(connected.size(), 1);
        const QString firstId = client.id();
        // The connection stays open but the server falls silent, so the client gets no close and
        // has to notice by itself. With these options that takes about 150 + 150 = 300 ms after
        // the last ping.
        m_backend.pausePings(true);
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
        QCOMPARE(disconnected[0][0].toString(), QString::fromLatin1(reasons::pingTimeout));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
        QVERIFY(client.id() != firstId);
    }

    void reconnectsAfterADroppedTransportAndSendsTheBufferInOrder_data()
    {
        QTest::addColumn<QString>("mode");
        // clang-format off
        QTest::newRow("abrupt drop") << "terminate";
        QTest::newRow("websocket closed") << "close";
        // clang-format on
    }

    void reconnectsAfterADroppedTransportAndSendsTheBufferInOrder()
    {
        QFETCH(QString, mode);
        m_backend.setAckRule(QStringLiteral("unanswered"), false);
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QSignalSpy connected(&client, &SocketIoClient::connected);
        QTRY_COMPARE(connected.size(), 1);
        const QString firstId = client.id();

        bool lateAckCalled = false;
        // This one is sent but never answered. Its callback belongs to the first connection, so
        // the drop has to discard it without calling it.
        client.emitEvent(QStringLiteral("unanswered"), {},
                         [&lateAckCalled](const QJsonArray &) { lateAckCalled = true; });
        QTRY_COMPARE(m_backend.events(QStringLiteral("unanswered")).size(), 1);
        QCOMPARE(client.pendingAckCount(), 1);

        QList<QJsonArray> bufferedAck;
        QStringList reasonsSeen;
        // The handler runs inside the disconnected signal, before any reconnection, so emitEvent()
        // is called from within the client's own teardown and must still buffer the events.
        connect(&client, &SocketIoClient::disconnected, this, [&](const QString &reason) {
            reasonsSeen << reason;
            // Emitted while the link is down: held, then sent in this order.
            for (int i = 1; i <= 3; ++i)
                client.emitEvent(QStringLiteral("buffered"), {i});
            client.emitEvent(QStringLiteral("buffered"), {4},
                             [&bufferedAck](const QJsonArray &a) { bufferedAck << a; });
        });
        m_backend.dropTransport(mode);
        QTRY_COMPARE(reasonsSeen.size(), 1);
        QCOMPARE(reasonsSeen[0], QString::fromLatin1(reasons::transportClose));
        QCOMPARE(client.pendingAckCount(), 1); // the sent one is gone, the buffered one waits
        QCOMPARE(client.bufferedCount(), 4);

        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
        QVERIFY(client.id() != firstId);
        QTRY_COMPARE(m_backend.events(QStringLiteral("buffered")).size(), 4);
        const QJsonArray buffered = m_backend.events(QStringLiteral("buffered"));
        for (int i = 0; i < 4; ++i) {
            // The event at index i must carry i + 1, which proves the order as well as the count.
            // The socket id below shows that they went out on the new connection.
            QCOMPARE(buffered[i].toObject().value(QLatin1String("args")).toArray(), QJsonArray{i + 1});
            QCOMPARE(buffered[i].toObject().value(QLatin1String("socket")).toString(), client.id());
        }
        QTRY_COMPARE(bufferedAck.size(), 1);
        QCOMPARE(client.bufferedCount(), 0);
        QVERIFY(!lateAckCalled);
        QCOMPARE(m_backend.liveConnections(), 1);
    }

    void doesNotReconnectAfterAServerSideDisconnect()
    {
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy attempts(&client, &SocketIoClient::reconnectAttempt);
        QTRY_VERIFY(client.isConnected());
        // Here the server ends the session on purpose, which is not a fault of the link. That
        // reason turns reconnection off, unlike transportClose in the test above.
        m_backend.disconnectClients();
        QTRY_COMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected[0][0].toString(), QString::fromLatin1(reasons::serverDisconnect));
        QVERIFY(!client.isActive());
        QTest::qWait(600); // many reconnection delays
        QCOMPARE(attempts.size(), 0);
        QCOMPARE(m_backend.handshakes().size(), 1);
        QCOMPARE(m_backend.liveConnections(), 0);
    }

    void doesNotReconnectAfterItsOwnDisconnect()
    {
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QTRY_VERIFY(client.isConnected());
        client.emitEvent(QStringLiteral("awaiting"), {}, [](const QJsonArray &) {});
        m_backend.setAckRule(QStringLiteral("awaiting"), false);
        client.close();
        QCOMPARE(disconnected.size(), 1); // at once, inside close()
        QCOMPARE(disconnected[0][0].toString(), QString::fromLatin1(reasons::clientDisconnect));
        // close() also lets go of callbacks that still wait for an answer.
        QCOMPARE(client.pendingAckCount(), 0);
        // The server gives this reason when a client sends a disconnect packet. A transport that
        // was merely cut would be recorded under another reason.
        QTRY_COMPARE(lastOf(m_backend.connections()).value(QLatin1String("disconnectReason")).toString(),
                     QStringLiteral("client namespace disconnect"));
        // Past a reconnection delay: no new handshake is tried.
        QTest::qWait(400);
        QCOMPARE(m_backend.handshakes().size(), 1);

        // It can be opened again by hand.
        client.open();
        QTRY_VERIFY(client.isConnected());
        QCOMPARE(m_backend.handshakes().size(), 2);
    }

    void closeWhileNotConnectedEmitsNoDisconnect()
    {
        SocketIoOptions options = fastOptions();
        options.autoConnect = false;
        SocketIoClient client(QUrl(m_backend.url()), options);
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QVERIFY(!client.isActive());
        client.open();
        // A client is active from open() on, before any connection exists, so this differs from
        // isConnected().
        QVERIFY(client.isActive());
        // disconnected is the counterpart of connected, so a client that never got that far must
        // not emit it.
        client.close(); // still opening
        QCOMPARE(disconnected.size(), 0);
        // A while for a connection that should never open.
        QTest::qWait(300);
        QCOMPARE(m_backend.liveConnections(), 0);
    }

    void disposeForgetsHandlersAndListeners()
    {
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        int events = 0;
        int disconnects = 0;
        client.on(QStringLiteral("e"), [&events](const QJsonArray &, const SocketIoClient::Reply &) { ++events; });
        connect(&client, &SocketIoClient::disconnected, this, [&disconnects] { ++disconnects; });
        QTRY_VERIFY(client.isConnected());
        client.close();
        QCOMPARE(disconnects, 1);
        client.emitEvent(QStringLiteral("never sent")); // held for the next connect
        QCOMPARE(client.bufferedCount(), 1);
        // dispose() clears the buffer, the handlers set with on() and the listeners on the
        // client's signals, yet the object can still be opened afterwards, as the next lines do.
        client.dispose();
        QCOMPARE(client.bufferedCount(), 0);
        client.open();
        QTRY_VERIFY(client.isConnected());
        m_backend.emitEvent(QStringLiteral("e"));
        // This disconnects the reopened client, so a listener that had survived dispose() would
        // bring the count to 2.
        m_backend.disconnectClients();
        // A while for an event that should never arrive.
        QTest::qWait(200);
        QCOMPARE(events, 0);
        QCOMPARE(disconnects, 1);
        QCOMPARE(m_backend.events(QStringLiteral("never sent")).size(), 0);
    }

    void dropsMalformedFramesAndStaysConnected()
    {
        SocketIoClient client(QUrl(m_backend.url()), fastOptions());
        QList<QJsonArray> received;
        client.on(QStringLiteral("e"),
                  [&received](const QJsonArray &a, const SocketIoClient::Reply &) { received << a; });
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QTRY_VERIFY(client.isConnected());
        const QString id = client.id();

        // These texts begin at the packet type, without the engine's leading 4 that the codec
        // tests write out, since sendRaw() works on the socket.io layer unless told otherwise.
        const QStringList socketIoFrames{
            QStringLiteral("2[\"e\","), // bad JSON
            QStringLiteral("9[\"e\"]"), // unknown packet type
            QStringLiteral("2{\"e\":1}"), // event that is no array
            QStringLiteral("2[]"), // event without name
            QStringLiteral("3999[1]"), // ack nobody waits for
            QStringLiteral("2/other,[\"e\",\"other namespace\"]"),
            QStringLiteral("51-[\"e\",{\"_placeholder\":true,\"num\":0}]"), // binary
            QStringLiteral("0{\"sid\":\"again\"}"), // a second CONNECT
        };
        for (const QString &frame : socketIoFrames)
            m_backend.sendRaw(frame);
        // With "engine" the text begins at the engine type instead: an unknown type, a second open
        // and a letter.
        for (const QString &frame : {QStringLiteral("9"), QStringLiteral("0{\"sid\":\"x\"}"), QStringLiteral("x")})
            m_backend.sendRaw(frame, QStringLiteral("engine"));
        // Sent last over the same ordered link, so once it arrives the client has dealt with the
        // frames before it and no timed wait is needed. Exactly one received event also shows that
        // the "e" meant for /other was not delivered here.
        m_backend.emitEvent(QStringLiteral("e"), {QStringLiteral("last")});

        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0], QJsonArray{QStringLiteral("last")});
        QVERIFY(client.isConnected());
        // A second CONNECT that was accepted would have changed the id to "again".
        QCOMPARE(client.id(), id);
        QCOMPARE(disconnected.size(), 0);
    }

    // A frame over the handshake's maxPayload is refused by the websocket as it arrives, not
    // read whole first: the link is closed (as the protocol asks, "too much data") and the
    // client connects again. Nothing of the frame reaches a handler.
    // A server that declares a huge limit gets the client's own ceiling instead.
    void refusesAnOversizedFrameWhileItArrives_data()
    {
        QTest::addColumn<qint64>("maxPayload");
        QTest::addColumn<qint64>("fill");
        QTest::addColumn<qint64>("ceiling"); // the client's; 0: its default
        // Read from the defaults, so the row that goes 1000 past the ceiling keeps doing so if the
        // value changes.
        const qint64 ours = SocketIoOptions{}.maxPayloadCeiling;
        // clang-format off
        QTest::newRow("just over a small limit") << qint64(2000) << qint64(2000) << qint64(0);
        QTest::newRow("8 MB under the default limit") << qint64(1000000) << qint64(8000000) << qint64(0);
        QTest::newRow("declared 1e9, past our ceiling") << qint64(1000000000) << ours + 1000 << qint64(0);
        QTest::newRow("declared 1e9, past a small ceiling") << qint64(1000000000) << qint64(3000) << qint64(2000);
        // clang-format on
    }

    void refusesAnOversizedFrameWhileItArrives()
    {
        QFETCH(qint64, maxPayload);
        QFETCH(qint64, fill);
        QFETCH(qint64, ceiling);
        TestBackend::Options options;
        options.maxPayload = maxPayload;
        QVERIFY(startBackend(options));
        SocketIoOptions clientOptions = fastOptions();
        if (ceiling > 0)
            clientOptions.maxPayloadCeiling = ceiling;
        // The smaller of the server's declared limit and the client's own ceiling counts: for 1e9
        // and 2000 it is 2000, and that row's fill of 3000 is over it.
        const qint64 limit = std::min(maxPayload, clientOptions.maxPayloadCeiling);
        SocketIoClient client(QUrl(m_backend.url()), clientOptions);
        QList<QJsonArray> received;
        client.on(QStringLiteral("e"),
                  [&received](const QJsonArray &a, const SocketIoClient::Reply &) { received << a; });
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QStringList dropped;
        // Watches for the log line of a frame that was read whole and then thrown away. There must
        // be none at the end, which shows that the big frame was refused earlier, while it
        // arrived.
        const int observer = appLog().addObserver([&dropped](const AppLogger::Record &r) {
            if (r.message.startsWith(QLatin1String("SocketIoClient: dropped a frame")))
                dropped << r.message;
        });
        QTRY_VERIFY(client.isConnected());
        const QString id = client.id();

        // Just under the limit still passes.
        const QString fits = QStringLiteral("2[\"e\",\"%FILL%\"]");
        // The text around the fill, 42["e",""], takes 10 bytes with the engine digit, so limit -
        // 20 leaves a margin of 10. For a limit of 2000 the frame is 1990 bytes long.
        m_backend.sendRaw(fits, QStringLiteral("socketio"), limit - 20);
        QTRY_COMPARE(received.size(), 1);
        // The same text with the first row's fill of 2000 comes to 2010 bytes, just 10 over its
        // limit.
        m_backend.sendRaw(fits, QStringLiteral("socketio"), fill);
        QTRY_COMPARE(disconnected.size(), 1);
        QTRY_VERIFY(client.isConnected());
        QVERIFY(client.id() != id);
        m_backend.emitEvent(QStringLiteral("e"), {QStringLiteral("last")});
        // One event from the frame that fitted and one sent after the reconnection: the big frame
        // added none.
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received[1], QJsonArray{QStringLiteral("last")});
        // The observer writes to a local list, so it is taken off while that list still exists.
        appLog().removeObserver(observer);
        QCOMPARE(dropped, QStringList());
    }

    // A server that accepts and drops at once: the delays grow from one connection to the
    // next as long as none stays up; one that stayed up starts them over.
    void onlyAConnectionThatStayedUpStartsTheDelaysOver_data()
    {
        QTest::addColumn<int>("stableMs");
        QTest::addColumn<QList<int>>("attempts"); // the attempt number of each reconnection
        // clang-format off
        QTest::newRow("dropped at once") << 60000 << QList<int>{1, 2, 3, 4};
        QTest::newRow("stayed up") << 50 << QList<int>{1, 1, 1, 1};
        // clang-format on
    }

    void onlyAConnectionThatStayedUpStartsTheDelaysOver()
    {
        QFETCH(int, stableMs);
        QFETCH(QList<int>, attempts);
        SocketIoOptions options = fastOptions();
        options.reconnectionDelay = std::chrono::milliseconds(10);
        options.reconnectionDelayMax = std::chrono::milliseconds(40);
        options.stableConnection = std::chrono::milliseconds(stableMs);
        SocketIoClient client(QUrl(m_backend.url()), options);
        QSignalSpy attempt(&client, &SocketIoClient::reconnectAttempt);
        QSignalSpy connected(&client, &SocketIoClient::connected);
        for (int drop = 0; drop < attempts.size(); ++drop) {
            // Makes sure there is a connection to drop: the first round needs one connected
            // signal, and each further round needs the one from the reconnection before it.
            QTRY_COMPARE(connected.size(), drop + 1);
            if (stableMs < 1000)
                // Connected long enough to count as stable (elapsed time is the point).
                QTest::qWait(stableMs + 50);
            m_backend.dropTransport();
        }
        // The last drop is followed by a reconnection too, so four drops give five connections and
        // four attempt numbers.
        QTRY_COMPARE(connected.size(), int(attempts.size()) + 1);
        QList<int> seen;
        for (const QList<QVariant> &args : std::as_const(attempt))
            seen << args.at(0).toInt();
        QCOMPARE(seen, attempts);
    }

    void retriesARefusedConnectionUntilTheAttemptsRunOut()
    {
        // A port nothing listens on.
        QTcpServer probe;
        // Port 0 makes the system choose a free port. Closing the server again leaves a number on
        // which a connection is refused at once.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        SocketIoOptions options = fastOptions();
        // This limits the retries only; the first try is not counted.
        options.reconnectionAttempts = 3;
        SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), options);
        QSignalSpy transportError(&client, &SocketIoClient::transportError);
        QSignalSpy attempts(&client, &SocketIoClient::reconnectAttempt);
        QSignalSpy failed(&client, &SocketIoClient::reconnectFailed);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QCOMPARE(attempts.size(), 3);
        QCOMPARE(attempts[0][0].toInt(), 1);
        QCOMPARE(attempts[2][0].toInt(), 3);
        QCOMPARE(transportError.size(), 4); // the first try and three retries
        QVERIFY(!client.isActive());
    }

    void keepsRetryingWithoutALimit()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), fastOptions());
        QSignalSpy attempts(&client, &SocketIoClient::reconnectAttempt);
        QSignalSpy failed(&client, &SocketIoClient::reconnectFailed);
        // Twice the limit used in the test above. The delays are capped at 200 ms, so six retries
        // need at most 1.2 s of waiting and the 10 s are a margin.
        QTRY_VERIFY_WITH_TIMEOUT(attempts.size() >= 6, 10000);
        QCOMPARE(failed.size(), 0);
        QVERIFY(client.isActive());
        client.close();
    }

    void anAttemptThatHangsTimesOut()
    {
        // Accepts TCP connections and never answers the websocket upgrade.
        QTcpServer silent;
        // The TCP connection succeeds, so the system reports no error and only the client's own
        // timeout can end the attempt.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        SocketIoOptions options = fastOptions();
        options.timeout = std::chrono::milliseconds(200);
        // Without retries the first timeout is final, so there is one error to check and the
        // client goes inactive.
        options.reconnection = false;
        SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())), options);
        QSignalSpy transportError(&client, &SocketIoClient::transportError);
        QTRY_COMPARE(transportError.size(), 1);
        QCOMPARE(transportError[0][0].toString(), QString::fromLatin1(reasons::timeout));
        QVERIFY(!client.isActive());
    }
};

// Provides a QCoreApplication without a display; sockets, timers and the QTRY macros need its
// event loop.
QTEST_GUILESS_MAIN(TestSocketIoClient)
#include "test_socket_io_client.moc"
