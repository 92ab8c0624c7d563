/*
 * Follows a LAN session from the connect event to an address and back to the empty state. makeBloc
 * builds a service and a bloc for each test and keeps the scripted daemon within reach, so replies
 * are changed after makeBloc and before the connect event. A connect without a key asks the key
 * callback first; then the daemon's reply arrives from the event loop, the service changes state
 * and the bloc follows it. The connected status does not come by itself: a test raises it through
 * the handlers the service subscribed.
 */
#include "blocs/lan/lan_session_bloc.h"
#include "lan/netbird_cli_service.h"
#include "platform/app_config.h"
#include "platform/elevated_launcher.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The daemon at the machine's edge: answers from the event loop, as the real client does.
class ScriptedDaemonClient final : public TervalinDaemonClient
{
public:
    QString pingStatus = QStringLiteral("ok");
    // Copied when connect is called, so a test that wants a failure sets it before adding the
    // event.
    daemonrpc::ConnectResponse connectReply{true, {}};
    // Lets a test prove that the daemon was asked, or that it was left alone.
    int connects = 0;

    void ping(std::chrono::milliseconds, daemonrpc::Done<daemonrpc::PingResponse> done) override
    {
        later(std::move(done), daemonrpc::PingResponse{pingStatus});
    }
    void connect(const daemonrpc::ConnectRequest &, std::chrono::milliseconds,
                 daemonrpc::Done<daemonrpc::ConnectResponse> done) override
    {
        ++connects;
        later(std::move(done), connectReply);
    }
    void disconnect(std::chrono::milliseconds, daemonrpc::Done<daemonrpc::DisconnectResponse> done) override
    {
        later(std::move(done), daemonrpc::DisconnectResponse{true, {}});
    }
    // Keeps the handlers so that a test can play the daemon and push a status. A later
    // subscription replaces them, and pushing makes sense only once the service has subscribed.
    std::unique_ptr<daemonrpc::StatusSubscription> subscribeStatus(daemonrpc::StatusHandlers handlers) override
    {
        status = std::move(handlers);
        return std::make_unique<Subscription>();
    }

    daemonrpc::StatusHandlers status;

private:
    struct Subscription final : daemonrpc::StatusSubscription {
        // Does nothing, so the handlers in status remain callable after a cancel.
        void cancel() override {}
    };

    // Queues the reply so that done never runs inside the call that passed it. The queue belongs
    // to m_context, so replies still waiting are discarded when the client is destroyed.
    template<typename Response>
    void later(daemonrpc::Done<Response> done, Response response)
    {
        QMetaObject::invokeMethod(
            &m_context,
            [done = std::move(done), response] {
                // The reply's second field is empty in every case, so a refusal travels in the
                // response itself, as {false, "no network"} does.
                done(daemonrpc::Reply<Response>{response, {}});
            },
            Qt::QueuedConnection);
    }

    QObject m_context;
};

// Starts nothing. It returns a run that has already exited with a nonzero code, so there is no
// process to wait for.
class NoLauncher final : public ElevatedLauncher
{
public:
    std::shared_ptr<const ElevatedRun> start(const QString &, const QStringList &) override
    {
        auto run = std::make_shared<ElevatedRun>();
        run->exited = true;
        run->exitCode = 126;
        return run;
    }
};

} // namespace

// The LAN holder over the real VPN client service, with the daemon's client and the backend's
// key as doubles.
class TestLanSessionBloc : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Not owned: the client belongs to the service in m_service, and the next makeBloc replaces
    // both.
    ScriptedDaemonClient *m_daemon = nullptr;
    // Held by the test too, so the service's state can still be read after the bloc is gone.
    std::shared_ptr<NetbirdCliService> m_service;
    int m_keyRequests = 0;
    // What the backend answers, read when the key is asked for. makeBloc clears the request count
    // but not this, so a test that relies on the backend's key sets it itself.
    std::optional<QString> m_key;

    // Builds the service from doubles and files in the temporary folder. The asset is really
    // written, while the daemon path names a file that nothing here creates.
    std::unique_ptr<LanSessionBloc> makeBloc()
    {
        QFile asset(m_dir.filePath(QStringLiteral("netbird")));
        if (asset.open(QIODevice::WriteOnly))
            asset.write("client");
        // Closing writes the buffered bytes out before the service is given the path.
        asset.close();
        NetbirdCliService::Parts parts;
        auto client = std::make_unique<ScriptedDaemonClient>();
        // Taken before the move, after which the local pointer is empty.
        m_daemon = client.get();
        parts.client = std::move(client);
        parts.launcher = std::make_shared<NoLauncher>();
        parts.paths.daemon = m_dir.filePath(QStringLiteral("none"));
        parts.paths.vpnClientAsset = asset.fileName();
        parts.paths.vpnClientFolder = m_dir.filePath(QStringLiteral("bin"));
        parts.paths.configFolder = m_dir.filePath(QStringLiteral("var"));
        parts.tcpTables = [] { return QByteArray(); };
        m_service = std::make_shared<NetbirdCliService>(std::move(parts));
        m_keyRequests = 0;
        return std::make_unique<LanSessionBloc>([this] { return m_service; },
                                                [this](QString) -> QCoro::Task<std::optional<QString>> {
                                                    // This lambda is not itself a coroutine: it counts
                                                    // at once and hands over to answerKey, which takes
                                                    // the key by value, so no suspended frame refers to
                                                    // the closure or to m_key.
                                                    ++m_keyRequests;
                                                    return answerKey(m_key);
                                                });
    }

    static QCoro::Task<std::optional<QString>> answerKey(std::optional<QString> key) { co_return key; }

private slots:
    void initTestCase()
    {
        // The setting is static, so one call before the first service covers all the tests.
        AppConfig::setValues({{QStringLiteral("NETBIRD_URL"), QStringLiteral("https://netbird.test")}});
    }

    void noKeyFromTheBackendShowsTheErrorAndKeepsTheMatch_data()
    {
        QTest::addColumn<bool>("hasKey");
        QTest::newRow("none") << false;
        QTest::newRow("empty") << true;
    }

    void noKeyFromTheBackendShowsTheErrorAndKeepsTheMatch()
    {
        QFETCH(bool, hasKey);
        auto bloc = makeBloc();
        // The two rows give nullopt and an empty string; both have to count as no key.
        m_key = hasKey ? std::optional<QString>(QString()) : std::nullopt;
        bloc->add(LanSessionConnectEvent{{QStringLiteral("m1"), QString()}});
        QTRY_COMPARE(bloc->state().status, LanConnectionState::error);
        QCOMPARE(m_keyRequests, 1);
        QCOMPARE(bloc->state().error,
                 std::optional<QString>(QStringLiteral("Could not obtain the LAN key from the server.")));
        // Without a key the state does not take on m1. A connect that fails later, at the daemon,
        // does keep it.
        QCOMPARE(bloc->state().matchId, std::nullopt);
        QCOMPARE(m_daemon->connects, 0);
    }

    void aGivenKeySkipsTheBackendAndTheStateFollowsTheService()
    {
        auto bloc = makeBloc();
        QList<LanConnectionState> statuses;
        connect(bloc.get(), &BlocBase::stateChanged, this, [&] {
            // The signal also fires when something other than the status changes, so equal
            // neighbours are folded into one.
            if (statuses.isEmpty() || statuses.last() != bloc->state().status)
                statuses.append(bloc->state().status);
        });
        bloc->add(LanSessionConnectEvent{{QStringLiteral("m1"), QStringLiteral("key")}});
        // The daemon's positive connect reply gets the session only this far; connected needs a
        // pushed status.
        QTRY_COMPARE(bloc->state().status, LanConnectionState::waitingForNetwork);
        QCOMPARE(m_keyRequests, 0);
        QCOMPARE(statuses.first(), LanConnectionState::initializing);
        QCOMPARE(bloc->state().matchId, std::optional<QString>(QStringLiteral("m1")));
        QCOMPARE(bloc->state().statusMessage, std::optional<QString>(QStringLiteral("Waiting for network...")));

        m_daemon->status.response({QStringLiteral("Connected"), QStringLiteral("100.64.0.5"), {}, {}});
        // Compared without waiting: a pushed status passes through the service to the bloc within
        // the same call.
        QCOMPARE(bloc->state().status, LanConnectionState::connected);
        QCOMPARE(bloc->state().ip, std::optional<QString>(QStringLiteral("100.64.0.5")));
        // The service's address never clears the holder's: only a disconnect does.
        bloc->add(
            LanSessionServiceUpdateEvent{LanConnectionState::connected, std::nullopt, {}, std::nullopt, std::nullopt});
        QCOMPARE(bloc->state().ip, std::optional<QString>(QStringLiteral("100.64.0.5")));

        bloc->add(LanSessionDisconnectEvent{});
        // The default state, so the address, the match and the message are all gone, not just the
        // status.
        QTRY_COMPARE(bloc->state(), LanSessionState{});
        QCOMPARE(m_service->state(), LanConnectionState::disconnected);
    }

    // Sign-out lets the session's holders go: the LAN their holder started must not stay up.
    void aHolderThatGoesStopsItsLan()
    {
        auto bloc = makeBloc();
        bloc->add(LanSessionConnectEvent{{QStringLiteral("m1"), QStringLiteral("key")}});
        QTRY_COMPARE(bloc->state().status, LanConnectionState::waitingForNetwork);
        m_daemon->status.response({QStringLiteral("Connected"), QStringLiteral("100.64.0.5"), {}, {}});
        QCOMPARE(m_service->state(), LanConnectionState::connected);
        bloc.reset();
        // Waits because the daemon's answer to the disconnect comes through the event loop, after
        // the bloc has been destroyed.
        QTRY_COMPARE(m_service->state(), LanConnectionState::disconnected);
    }

    void aFailedConnectEndsDisconnectedWithTheServicesText()
    {
        auto bloc = makeBloc();
        m_daemon->connectReply = {false, QStringLiteral("no network")};
        m_key = QStringLiteral("fetched");
        bloc->add(LanSessionConnectEvent{{QStringLiteral("m1"), QString()}});
        // Waiting for the daemon call first keeps the next wait from being met by a disconnected
        // status from before the connect.
        QTRY_COMPARE(m_daemon->connects, 1);
        QTRY_COMPARE(bloc->state().status, LanConnectionState::disconnected);
        QCOMPARE(m_keyRequests, 1);
        // The service's own text followed by the daemon's "no network".
        QCOMPARE(bloc->state().error,
                 std::optional<QString>(QStringLiteral("El daemon falló al conectar: no network")));
        QCOMPARE(bloc->state().matchId, std::optional<QString>(QStringLiteral("m1")));
    }

    // The service is made on demand. A disconnect with nothing connected must reach the default
    // state without calling the factory, which sets made when it runs.
    void aDisconnectBeforeAnyLanMakesNoService()
    {
        bool made = false;
        LanSessionBloc bloc([&made] {
            made = true;
            return std::shared_ptr<NetbirdCliService>();
        });
        bloc.add(LanSessionDisconnectEvent{});
        QTRY_COMPARE(bloc.state(), LanSessionState{});
        QVERIFY(!made);
        QVERIFY(!bloc.hasService());
    }
};

// The event loop of this main is what delivers the replies queued by the scripted daemon.
QTEST_GUILESS_MAIN(TestLanSessionBloc)
#include "test_lan_session_bloc.moc"
