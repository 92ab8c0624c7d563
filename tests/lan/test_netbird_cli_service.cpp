/*
 * Takes the VPN client service through connect, status stream, recovery and disconnect, with a
 * scripted daemon at the far end of the channel. init makes new files, a new daemon and a new
 * launcher; a test sets the faults that connect should meet, then calls makeService, which starts
 * the daemon listening and builds the service on its port. State changes, pauses and peer updates
 * are recorded in members, and the tests compare them with the calls the daemon has counted. Since
 * the status stream runs on its own, tests wait for a sign that a status was read before they look
 * at the state.
 */
#include "lan/fake_daemon.h"

#include "lan/lan_guards.h"
#include "lan/late_daemon_client.h"
#include "lan/netbird_cli_service.h"
#include "platform/app_config.h"
#include "platform/elevated_launcher.h"
#include "platform/spawn.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// Lets the state be a column of test data, which Qt Test keeps in a QVariant.
Q_DECLARE_METATYPE(LanConnectionState)

namespace {

using namespace std::chrono_literals;

// Elevation's double: records each start and does what the test says.
class FakeLauncher final : public ElevatedLauncher
{
public:
    int starts = 0;
    int exitCode = 0; // a non-zero code: the prompt was refused
    // Runs inside start, before the service gets the run back, so a test can change the daemon's
    // script as the started program would.
    std::function<void()> onStart;

    // With exit code 0 the run is handed back as constructed, like a program still running. With
    // another code it has already exited when it is returned, so the service can see the refusal
    // the first time it looks.
    std::shared_ptr<const ElevatedRun> start(const QString &program, const QStringList &arguments) override
    {
        ++starts;
        lastProgram = program;
        lastArguments = arguments;
        auto run = std::make_shared<ElevatedRun>();
        if (exitCode != 0) {
            run->exited = true;
            run->exitCode = exitCode;
            run->errorOutput = QStringLiteral("Request dismissed");
        }
        if (onStart)
            onStart();
        return run;
    }

    QString lastProgram;
    QStringList lastArguments;
};

// Request fields come as UTF-8 bytes; this makes them comparable with the QString values of the
// tests.
QString text(const std::string &bytes)
{
    return QString::fromStdString(bytes);
}

} // namespace

// The VPN client service over a real gRPC channel (the daemon's late module) to a fake daemon
// on a loopback port; elevation and the pauses are doubles.
class TestNetbirdCliService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<fakedaemon::Daemon> m_daemon;
    std::shared_ptr<FakeLauncher> m_launcher;
    std::unique_ptr<NetbirdCliService> m_service;
    // The published states in order, since init or the last clear.
    QList<LanConnectionState> m_states;
    // The lengths the service asked for, not the time that passed.
    QList<std::chrono::milliseconds> m_sleeps;
    // Counts peersChanged; pushStatus takes a step of it as the sign that a status was read.
    int m_peerUpdates = 0;
    // What the service reads in place of the kernel's TCP tables. Empty means no listener is
    // found, which lets the connect go on.
    QByteArray m_tcpTables;
    // Called at each pause of the service before it sleeps. A hook that should act once has to
    // clear itself.
    std::function<void()> m_onSleep;
    LanPaths m_paths;
    int m_port = 0;

    // Waits 1 ms whatever was asked, so a connect with thirty pauses still ends quickly.
    static QCoro::Task<> shortSleep(std::chrono::milliseconds) { co_await QCoro::sleepFor(1ms); }

    // Starts the daemon and builds the service on the port it got. It takes the paths and the
    // launcher as they are now, while the daemon's script, the launcher's behaviour and the TCP
    // table can still change afterwards.
    void makeService()
    {
        NetbirdCliService::Parts parts;
        const int port = m_daemon->start();
        QVERIFY(port > 0);
        m_port = port;
        parts.client = std::make_unique<LateDaemonClient>(QStringLiteral("127.0.0.1:%1").arg(port));
        parts.daemonPort = port;
        parts.launcher = m_launcher;
        parts.paths = m_paths;
        parts.sleep = [this](std::chrono::milliseconds duration) {
            m_sleeps.append(duration);
            if (m_onSleep)
                m_onSleep();
            return shortSleep(duration);
        };
        // Reads the member when the service asks, so a test can fill in the table after this call,
        // once it knows the port.
        parts.tcpTables = [this] { return m_tcpTables; };
        m_service = std::make_unique<NetbirdCliService>(std::move(parts));
        // Connected before a test can call connect, so the first state is recorded too.
        connect(m_service.get(), &NetbirdCliService::stateChanged, this,
                [this](LanConnectionState state) { m_states.append(state); });
        connect(m_service.get(), &NetbirdCliService::peersChanged, this, [this] { ++m_peerUpdates; });
    }

    // Runs a whole connect in the event loop and gives its result. True means the request was
    // accepted or ignored as a repeat; the state is then not yet connected, as that takes a status
    // from the stream.
    bool connectTo(const QString &matchId = QStringLiteral("match-1"))
    {
        return testkit::awaitTask(m_service->connect({matchId, QStringLiteral("setup-key")}));
    }

    // Connected with an address, through the daemon's stream.
    void bringUp()
    {
        QVERIFY(connectTo());
        // The subscription may open after connect has returned, and a status needs an open stream
        // to travel on.
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon->openStreams(), 1, 10000);
        pushStatus(fakedaemon::status("Connected", "100.64.0.5"));
        QCOMPARE(m_service->state(), LanConnectionState::connected);
    }

    // One status through the stream, waited for until the service has read it.
    void pushStatus(const std::string &status)
    {
        // Taken before the push so that a quick update is not missed. The service must report its
        // peers once per status, even when the status has none; otherwise this wait fails.
        const int before = m_peerUpdates;
        m_daemon->push(status);
        QTRY_COMPARE_WITH_TIMEOUT(m_peerUpdates, before + 1, 10000);
    }

    void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // Set last, once the bytes are written; unlike the mode of a newly created file, it is not
        // cut by the umask.
        QVERIFY(file.setPermissions(permissions));
    }

    // Mode 0755: others may read and run the file but not write it. Tests add WriteOther to this
    // to make a file the service must refuse.
    static QFile::Permissions executable()
    {
        return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<LanConnectionState>();
        // Set once for the process; the happy path expects it as the fourth field of the Connect
        // request.
        AppConfig::setValues({{QStringLiteral("NETBIRD_URL"), QStringLiteral("https://netbird.test")}});
    }

    // Runs before each data row too, so no row sees another's files, script or records. The daemon
    // does not listen yet: makeService does that.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_paths.daemon = m_dir->filePath(QStringLiteral("bin/tervalin-daemon"));
        m_paths.vpnClientAsset = m_dir->filePath(QStringLiteral("share/netbird"));
        m_paths.vpnClientFolder = m_dir->filePath(QStringLiteral("data/bin"));
        m_paths.configFolder = m_dir->filePath(QStringLiteral("var"));
        // The launcher's double runs nothing, so this program needs to exist and have the right
        // mode, no more.
        writeFile(m_paths.daemon, "#!/bin/sh\n", executable());
        writeFile(m_paths.vpnClientAsset, "stand-in VPN client", executable());
        m_daemon = std::make_unique<fakedaemon::Daemon>();
        m_launcher = std::make_shared<FakeLauncher>();
        m_states.clear();
        m_sleeps.clear();
        m_peerUpdates = 0;
        m_tcpTables.clear();
        m_onSleep = nullptr;
    }

    void cleanup()
    {
        // The service goes first, while the daemon that its channel and stream lead to is still
        // there.
        m_service.reset();
        m_daemon.reset();
    }

    void happyPathGoesThroughEachState()
    {
        makeService();
        QVERIFY(connectTo());
        // The list is exact: a connect ends at waitingForNetwork, and neither connecting nor
        // connected may show up before the stream has sent a status.
        QCOMPARE(
            m_states,
            (QList<LanConnectionState>{LanConnectionState::extractingBinary, LanConnectionState::startingDaemon,
                                       LanConnectionState::authenticating, LanConnectionState::waitingForNetwork}));
        QCOMPARE(m_service->statusMessage(), std::optional<QString>(QStringLiteral("Waiting for network...")));
        QCOMPARE(m_launcher->starts, 0);
        const auto requests = m_daemon->requests(fakedaemon::connect);
        QCOMPARE(requests.size(), size_t(1));
        // Field 1 is the path of the VPN client, 2 the config file named after the match, 3 the
        // setup key and 4 the server's address.
        const auto fields = fakedaemon::textFields(requests[0]);
        // The daemon is handed the sealed copy in this process, not a file in the user's folder.
        QVERIFY2(text(fields.at(1)).startsWith(QStringLiteral("/proc/%1/fd/").arg(::getpid())),
                 qPrintable(text(fields.at(1))));
        QCOMPARE(text(fields.at(2)), m_paths.configFolder + QStringLiteral("/config_match-1.json"));
        QCOMPARE(text(fields.at(3)), QStringLiteral("setup-key"));
        QCOMPARE(text(fields.at(4)), QStringLiteral("https://netbird.test"));
        // The path leads to a descriptor of this very process, so the test can open it and compare
        // the bytes with the bundled file.
        QFile client(text(fields.at(1)));
        QVERIFY(client.open(QIODevice::ReadOnly));
        QCOMPARE(client.readAll(), QByteArray("stand-in VPN client"));
        QVERIFY(!QFile::exists(m_paths.vpnClient()));

        QTRY_COMPARE_WITH_TIMEOUT(m_daemon->openStreams(), 1, 10000);
        pushStatus(fakedaemon::status("Connecting"));
        QCOMPARE(m_service->state(), LanConnectionState::connecting);
        // The second peer has an empty name and an empty connection type; both must come out as no
        // value, not as empty texts.
        pushStatus(
            fakedaemon::status("Connected", "100.64.0.5",
                               {{"100.64.0.6", "peer.netbird.cloud", "P2P", true}, {"100.64.0.7", "", "", false}}));
        QCOMPARE(m_service->state(), LanConnectionState::connected);
        QCOMPARE(m_service->statusMessage(), std::nullopt);
        QCOMPARE(m_service->localIp(), std::optional<QString>(QStringLiteral("100.64.0.5")));
        QCOMPARE(m_service->peers(),
                 (QList<LanPeer>{
                     {QStringLiteral("100.64.0.6"), QStringLiteral("peer.netbird.cloud"), QStringLiteral("P2P"), true},
                     {QStringLiteral("100.64.0.7"), std::nullopt, std::nullopt, false}}));

        // Cleared so that the comparison below sees the states of the disconnect alone.
        m_states.clear();
        testkit::awaitTask(m_service->disconnect());
        QCOMPARE(m_states,
                 (QList<LanConnectionState>{LanConnectionState::disconnecting, LanConnectionState::disconnected}));
        QCOMPARE(m_daemon->calls(fakedaemon::disconnect), 1);
        QCOMPARE(m_service->localIp(), std::nullopt);
        QVERIFY(m_service->peers().isEmpty());
        // The daemon may notice the end of the stream later than disconnect returns, hence the
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon->openStreams(), 0, 10000);

        // Already disconnected: nothing happens, nothing is published.
        m_states.clear();
        testkit::awaitTask(m_service->disconnect());
        QVERIFY(m_states.isEmpty());
        QCOMPARE(m_daemon->calls(fakedaemon::disconnect), 1);
    }

    void aDaemonThatDoesNotAnswerOkIsStarted_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("pingStatus");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("starts");
        // clang-format off
        QTest::newRow("ok")          << true  << "ok" << false << 0;
        // The text must be exactly "ok": this daemon answers, but it counts as not ready and is
        // started once.
        QTest::newRow("upper case")  << true  << "OK" << false << 1;
        QTest::newRow("empty")       << true  << ""   << false << 1;
        QTest::newRow("call fails")  << false << "ok" << false << 1;
        // Cut by the ping's deadline of 1 s.
        QTest::newRow("no answer")   << true  << "ok" << true  << 1;
        // clang-format on
    }

    // Each fault is scripted before the connect, whose first step towards the daemon is a ping. If
    // that does not give "ok" the launcher is asked once; its hook then repairs the script, so a
    // later ping succeeds and the connect goes on to waitingForNetwork.
    void aDaemonThatDoesNotAnswerOkIsStarted()
    {
        QFETCH(bool, up);
        QFETCH(QString, pingStatus);
        QFETCH(bool, silent);
        QFETCH(int, starts);
        m_daemon->script([&](auto &script) {
            script.up = up;
            script.pingStatus = pingStatus.toStdString();
            // The daemon takes the ping but leaves it unanswered, so the client's deadline has to
            // end it.
            if (silent)
                script.silent.insert(fakedaemon::ping);
        });
        // The started daemon answers "ok".
        m_launcher->onStart = [this] {
            m_daemon->script([](auto &script) {
                script.up = true;
                script.pingStatus = "ok";
                script.silent.clear();
            });
        };
        makeService();
        QVERIFY(connectTo());
        QCOMPARE(m_launcher->starts, starts);
        // The elevated program must be the installed daemon itself, run without arguments.
        if (starts) {
            QCOMPARE(m_launcher->lastProgram, m_paths.daemon);
            QVERIFY(m_launcher->lastArguments.isEmpty());
        }
        QCOMPARE(m_service->state(), LanConnectionState::waitingForNetwork);
    }

    void aDaemonThatCannotBeStartedFailsTheConnect_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("pauses");
        // clang-format off
        QTest::newRow("daemon missing")      << "missing"  << 0 << 0;
        QTest::newRow("daemon writable")     << "writable" << 0 << 0;
        QTest::newRow("launcher refused")    << "refused"  << 1 << 1;
        // The launcher reports no failure but the daemon stays down, so the service pauses thirty
        // times after its one start and then gives up.
        QTest::newRow("never ready")         << "silent"   << 1 << 30;
        // clang-format on
    }

    void aDaemonThatCannotBeStartedFailsTheConnect()
    {
        QFETCH(QString, fault);
        QFETCH(int, starts);
        QFETCH(int, pauses);
        // No row sets a start hook, so the daemon stays down whatever the launcher does.
        m_daemon->script([](auto &script) { script.up = false; });
        if (fault == QLatin1String("missing"))
            QVERIFY(QFile::remove(m_paths.daemon));
        if (fault == QLatin1String("writable"))
            QVERIFY(QFile::setPermissions(m_paths.daemon, executable() | QFile::WriteOther));
        // The run has already exited when it is handed back, so the service stops after one pause
        // instead of thirty.
        if (fault == QLatin1String("refused"))
            m_launcher->exitCode = 126;
        makeService();
        QVERIFY(!connectTo());
        QCOMPARE(m_launcher->starts, starts);
        QCOMPARE(m_sleeps.size(), pauses);
        // The error state is passed through, not stayed in: the service ends disconnected and the
        // message remains readable through error().
        QCOMPARE(m_states.mid(m_states.size() - 2),
                 (QList<LanConnectionState>{LanConnectionState::error, LanConnectionState::disconnected}));
        QCOMPARE(m_service->error(),
                 std::optional<QString>(QStringLiteral("No se pudo iniciar el Demonio de Netbird.")));
        // The setup key travels in the Connect call, so no call means the key was not sent.
        QCOMPARE(m_daemon->calls(fakedaemon::connect), 0);
    }

    void aRefusedConnectKeepsTheDaemonsMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("with a message") << QStringLiteral("no network");
        QTest::newRow("without") << QString();
    }

    void aRefusedConnectKeepsTheDaemonsMessage()
    {
        QFETCH(QString, message);
        m_daemon->script(
            [&](auto &script) { script.connectReply = fakedaemon::connectAnswer(false, message.toStdString()); });
        makeService();
        QVERIFY(!connectTo());
        // The daemon's text is appended as it is; with an empty one the fixed part stands alone,
        // with its closing space.
        QCOMPARE(m_service->error(), std::optional<QString>(QStringLiteral("El daemon falló al conectar: ") + message));
        QCOMPARE(m_service->state(), LanConnectionState::disconnected);
        // A refused connect must not open a status stream.
        QCOMPARE(m_daemon->calls(fakedaemon::subscribe), 0);
    }

    // Overlaps a second connect with a running first one and sends a third after it has finished.
    // The repeats name other matches and still give true, but the daemon must see a single Connect
    // call.
    void aConnectUnderWayOrDoneIsIgnored()
    {
        makeService();
        // A QCoro task runs at once up to its first real wait, so the state can be checked on the
        // next line without the event loop.
        QCoro::Task<bool> first = m_service->connect({QStringLiteral("match-1"), QStringLiteral("k")});
        // Unpacking does not wait: the first wait is the daemon's ping.
        QCOMPARE(m_service->state(), LanConnectionState::startingDaemon);
        QVERIFY(connectTo(QStringLiteral("match-2")));
        QVERIFY(testkit::awaitTask(std::move(first)));
        QVERIFY(connectTo(QStringLiteral("match-3")));
        QCOMPARE(m_daemon->calls(fakedaemon::connect), 1);
    }

    void statusTextsDriveTheState_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<LanConnectionState>("state");
        // From connected.
        // clang-format off
        QTest::newRow("any case")              << QStringList{"CONNECTED"}                              << LanConnectionState::connected;
        QTest::newRow("connecting")            << QStringList{"Connecting"}                             << LanConnectionState::connecting;
        // Three downs in a row end the connection. The count goes 1 at "Disconnected", 2 at
        // "Idle", stays 2 at "NeedsLogin", which is not a known text, and reaches 3 at
        // "Needs_Login". An unknown text thus neither adds to the count nor resets it.
        QTest::newRow("three downs")           << QStringList{"Disconnected", "Idle", "NeedsLogin", "Needs_Login"}
                                               << LanConnectionState::disconnected;
        QTest::newRow("needs login")           << QStringList{"needs_login", "NEEDS_LOGIN", "needs_login"} << LanConnectionState::disconnected;
        // Without the underscore the text is unknown, so three of them leave the state alone.
        QTest::newRow("no underscore")         << QStringList{"needslogin", "needslogin", "needslogin"} << LanConnectionState::connected;
        // The count goes 1, back to 0 at "connected", then 1 and 2, which is one short of a
        // disconnect.
        QTest::newRow("down up down down")     << QStringList{"idle", "connected", "idle", "idle"}       << LanConnectionState::connected;
        // Downs do not end a connection that is already back at connecting: three of them leave
        // the state there.
        QTest::newRow("connecting, then downs") << QStringList{"connecting", "idle", "idle", "idle"}      << LanConnectionState::connecting;
        QTest::newRow("unknown text")          << QStringList{"Management: ok"}                          << LanConnectionState::connected;
        // clang-format on
    }

    // Begins connected and sends the row's texts one at a time, each read before the next is
    // pushed, so the count of downs grows in a known order. Those statuses carry no address, which
    // is why the known one must survive them.
    void statusTextsDriveTheState()
    {
        QFETCH(QStringList, texts);
        QFETCH(LanConnectionState, state);
        makeService();
        bringUp();
        for (const QString &status : texts)
            pushStatus(fakedaemon::status(status.toStdString()));
        QCOMPARE(m_service->state(), state);
        // A strike-out changes the state only: the address stays and the stream stays open.
        QCOMPARE(m_service->localIp(), std::optional<QString>(QStringLiteral("100.64.0.5")));
        QCOMPARE(m_daemon->openStreams(), 1);
    }

    // An empty address in a status means nothing new, so the known one stays; an address that
    // differs replaces it.
    void anEmptyAddressKeepsTheKnownOne()
    {
        makeService();
        bringUp();
        pushStatus(fakedaemon::status("Connected", ""));
        QCOMPARE(m_service->localIp(), std::optional<QString>(QStringLiteral("100.64.0.5")));
        pushStatus(fakedaemon::status("Connected", "100.64.0.9"));
        QCOMPARE(m_service->localIp(), std::optional<QString>(QStringLiteral("100.64.0.9")));
    }

    void aBrokenStreamStartsOneRecovery_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("daemonStays");
        QTest::addColumn<int>("starts");
        QTest::addColumn<LanConnectionState>("state");
        // clang-format off
        QTest::newRow("error, daemon alive")   << true  << true  << 0 << LanConnectionState::connected;
        // A stream that ends with OK is as much a break as one that fails, since the service did
        // not ask for the end.
        QTest::newRow("end, daemon alive")     << false << true  << 0 << LanConnectionState::connected;
        QTest::newRow("error, daemon gone")    << true  << false << 1 << LanConnectionState::connected;
        QTest::newRow("error, cannot start")   << true  << false << 1 << LanConnectionState::disconnected;
        // clang-format on
    }

    // Breaks the stream of a connected service and follows the recovery: a pause of 2 s, a start
    // of the daemon if it is gone, then a new subscription. No new status is pushed, so the
    // connected state and the address at the end are those from before the break.
    void aBrokenStreamStartsOneRecovery()
    {
        QFETCH(bool, failed);
        QFETCH(bool, daemonStays);
        QFETCH(int, starts);
        QFETCH(LanConnectionState, state);
        // The last two rows break the stream in the same way and differ in whether the daemon can
        // be started again.
        const bool startable = QTest::currentDataTag() != QLatin1String("error, cannot start");
        makeService();
        bringUp();
        if (!daemonStays) {
            m_daemon->script([](auto &script) { script.up = false; });
            if (startable)
                m_launcher->onStart = [this] { m_daemon->script([](auto &script) { script.up = true; }); };
            else
                m_launcher->exitCode = 126;
        }
        // Drops the pauses of the connect, so the first one in the list is the recovery's.
        m_sleeps.clear();
        m_daemon->endStreams(failed ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "daemon stopped") : grpc::Status::OK);
        // A recovery that worked shows as the second subscription, one that failed as the state;
        // waiting for the state in both cases would return at once for a service that still says
        // connected.
        if (state == LanConnectionState::connected)
            QTRY_COMPARE_WITH_TIMEOUT(m_daemon->calls(fakedaemon::subscribe), 2, 10000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_service->state(), LanConnectionState::disconnected, 10000);
        // A while for a start that should never come.
        QTest::qWait(200);
        QCOMPARE(m_launcher->starts, starts);
        QCOMPARE(m_sleeps.value(0), std::chrono::milliseconds(2000));
        // One subscription is the original; a second appears only when the recovery succeeds, and
        // more than two would mean that it ran twice.
        QCOMPARE(m_daemon->calls(fakedaemon::subscribe), state == LanConnectionState::connected ? 2 : 1);
        QCOMPARE(m_service->state(), state);
        if (state == LanConnectionState::disconnected)
            QCOMPARE(m_service->error(),
                     std::optional<QString>(QStringLiteral("Se perdió la conexión con el servicio local.")));
        else
            QCOMPARE(m_service->localIp(), std::optional<QString>(QStringLiteral("100.64.0.5")));
    }

    // Calls disconnect from inside the first pause of a connect that is waiting for the daemon.
    // The daemon is up by then, so nothing but the disconnect can stop that connect, which must
    // give false and send neither Connect nor Subscribe.
    void aDisconnectWhileTheDaemonStartsLeavesNothingJoined()
    {
        m_daemon->script([](auto &script) { script.up = false; });
        m_launcher->onStart = [this] { m_daemon->script([](auto &script) { script.up = true; }); };
        makeService();
        m_onSleep = [this] {
            // Clears itself first, so later pauses do not begin further disconnects.
            m_onSleep = nullptr;
            // The hook is a plain function called from the connect's own pause, so the disconnect
            // is spawned and not waited for here.
            spawn(m_service->disconnect(), QStringLiteral("test"));
        };
        QVERIFY(!connectTo());
        QTRY_COMPARE_WITH_TIMEOUT(m_service->state(), LanConnectionState::disconnected, 10000);
        // A while for calls that should never come.
        QTest::qWait(100);
        QCOMPARE(m_daemon->calls(fakedaemon::connect), 0);
        QCOMPARE(m_daemon->calls(fakedaemon::subscribe), 0);
        QCOMPARE(m_service->state(), LanConnectionState::disconnected);
    }

    // The order matters here: Connect is sent and held, disconnect runs to its end with a first
    // Disconnect call, and then the held Connect is answered with success. The daemon has now
    // joined after it was told to leave, so the service must send a second Disconnect and give
    // false.
    void aDisconnectDuringTheConnectCallTakesTheComputerOutAgain()
    {
        m_daemon->script([](auto &script) { script.silent.insert(fakedaemon::connect); });
        makeService();
        std::optional<bool> joined;
        // Takes pointers as parameters instead of capturing: a coroutine keeps its parameters in
        // its own frame, but captures stay in the lambda object.
        auto connecting = [](NetbirdCliService *service, std::optional<bool> *joined) -> QCoro::Task<> {
            const LanConnectParams params{QStringLiteral("match-1"), QStringLiteral("k")};
            *joined = co_await service->connect(params);
        };
        spawn(connecting(m_service.get(), &joined), QStringLiteral("test"));
        // The disconnect has to come after the daemon has received Connect; earlier, the service
        // could stop before sending it.
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon->calls(fakedaemon::connect), 1, 10000);
        testkit::awaitTask(m_service->disconnect());
        QCOMPARE(m_daemon->calls(fakedaemon::disconnect), 1);
        m_daemon->answerHeld(fakedaemon::connect, fakedaemon::connectAnswer(true));
        QTRY_VERIFY_WITH_TIMEOUT(joined.has_value(), 10000);
        QCOMPARE(*joined, false);
        QCOMPARE(m_daemon->calls(fakedaemon::disconnect), 2);
        QCOMPARE(m_daemon->calls(fakedaemon::subscribe), 0);
        QCOMPARE(m_service->state(), LanConnectionState::disconnected);
    }

    // The match id becomes part of the config file's name, as in config_match-1.json, so "../x" or
    // "a/b" would point to another folder.
    void aHostileMatchIdIsRefusedBeforeAnyFileOrCall_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::newRow("parent") << QStringLiteral("../x");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a'));
        QTest::newRow("empty") << QString();
        // A pattern that ends in $ can accept a trailing newline, so this case is tested on its
        // own.
        QTest::newRow("newline") << QStringLiteral("abc\n");
    }

    void aHostileMatchIdIsRefusedBeforeAnyFileOrCall()
    {
        QFETCH(QString, matchId);
        makeService();
        QVERIFY(!connectTo(matchId));
        QCOMPARE(m_service->state(), LanConnectionState::disconnected);
        QVERIFY(m_service->error().has_value());
        QVERIFY(!QFile::exists(m_paths.vpnClient()));
        // The id is checked even before the daemon is pinged.
        QCOMPARE(m_daemon->calls(fakedaemon::ping), 0);
        // The other side of the limits: 64 characters pass where 65 fail, and digits, underscore
        // and hyphen are allowed.
        QVERIFY(languard::isPlainMatchId(QString(64, QLatin1Char('a'))));
        QVERIFY(languard::isPlainMatchId(QStringLiteral("65f0c2_A-9")));
    }

    // A process of the user swaps the bundled client right after the check (renamed over it, or
    // rewritten in place): what the daemon is handed is still the file that was checked, and
    // no one can write it.
    void aClientSwappedAfterTheCheckIsNotTheOneTheDaemonRuns_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("renamed over") << false;
        QTest::newRow("rewritten in place") << true;
    }
    // Two rounds of changes. First the bundled file is swapped during the daemon's start, which
    // comes after the check; then the test tries to replace and to overwrite the very path the
    // daemon was given. After both, that path must still give the bytes that were checked.
    void aClientSwappedAfterTheCheckIsNotTheOneTheDaemonRuns()
    {
        QFETCH(bool, inPlace);
        const QByteArray evil("#!/bin/sh\nevil\n");
        // The swap comes as soon as the client has been checked, while the daemon is started.
        m_daemon->script([](auto &script) { script.pingStatus = "starting"; });
        m_launcher->onStart = [this, inPlace, evil] {
            m_daemon->script([](auto &script) { script.pingStatus = "ok"; });
            // Rewriting keeps the file and changes its bytes, so a descriptor opened earlier would
            // see the change. Renaming puts another file under the same name, so a path opened
            // again would find the new one.
            if (inPlace) {
                QFile file(m_paths.vpnClientAsset);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write(evil);
            } else {
                const QString swapped = m_paths.vpnClientAsset + QStringLiteral(".new");
                QFile file(swapped);
                if (file.open(QIODevice::WriteOnly))
                    file.write(evil);
                // Closed before the rename, so the new file has all its bytes when it takes the
                // name.
                file.close();
                ::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(m_paths.vpnClientAsset).constData());
            }
        };
        makeService();
        QVERIFY(connectTo());
        QCOMPARE(m_launcher->starts, 1);
        const auto requests = m_daemon->requests(fakedaemon::connect);
        QCOMPARE(requests.size(), size_t(1));
        const QString handed = text(fakedaemon::textFields(requests[0]).at(1));
        QFile asset(m_paths.vpnClientAsset);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        // Proves that the swap took place; without it the checks below would pass with nothing
        // tested.
        QCOMPARE(asset.readAll(), evil);
        // The same process goes for the file handed over, before the daemon starts it.
        const QString swapped = m_paths.vpnClientAsset + QStringLiteral(".evil");
        {
            QFile file(swapped);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(evil);
        }
        ::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(handed).constData());
        {
            // It does not matter whether this open succeeds: what counts is the content read back
            // below.
            QFile file(handed);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(evil);
                file.close();
            }
        }
        QFile client(handed);
        QVERIFY(client.open(QIODevice::ReadOnly));
        QCOMPARE(client.readAll(), QByteArray("stand-in VPN client"));
        client.close();

        // The next connect of the process hands the same sealed copy.
        testkit::awaitTask(m_service->disconnect());
        // The bundled file now holds the swapped bytes, yet the same path is handed over, so the
        // copy is kept by the process and not made again from the file.
        QVERIFY(connectTo());
        const auto again = m_daemon->requests(fakedaemon::connect);
        QCOMPARE(text(fakedaemon::textFields(again.back()).at(1)), handed);
    }

    // The bundled client must be a file only root can change; anything else never reaches the
    // daemon.
    void anUnsoundClientIsRefusedBeforeTheDaemonIsAsked_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("missing") << "missing";
        QTest::newRow("writable by others") << "writable";
        QTest::newRow("a link") << "link";
        // Opening a FIFO for reading normally blocks until someone writes, so the refusal has to
        // come without such a wait.
        QTest::newRow("a FIFO") << "fifo";
    }
    // Puts one fault on the bundled file before the service is built. Each has to end in an error
    // containing "was refused", with the service disconnected and no Connect call sent.
    void anUnsoundClientIsRefusedBeforeTheDaemonIsAsked()
    {
        QFETCH(QString, fault);
        const QByteArray asset = QFile::encodeName(m_paths.vpnClientAsset);
        if (fault == QLatin1String("missing"))
            QVERIFY(QFile::remove(m_paths.vpnClientAsset));
        if (fault == QLatin1String("writable"))
            QVERIFY(QFile::setPermissions(m_paths.vpnClientAsset, executable() | QFile::WriteOther));
        if (fault == QLatin1String("link")) {
            // The link leads to a file with sound bytes and mode, so it is the link itself that
            // must be refused.
            QVERIFY(QFile::rename(m_paths.vpnClientAsset, m_paths.vpnClientAsset + QStringLiteral(".real")));
            QVERIFY(QFile::link(m_paths.vpnClientAsset + QStringLiteral(".real"), m_paths.vpnClientAsset));
        }
        if (fault == QLatin1String("fifo")) {
            QVERIFY(QFile::remove(m_paths.vpnClientAsset));
            QCOMPARE(::mkfifo(asset.constData(), 0755), 0);
        }
        makeService();
        QVERIFY(!connectTo());
        QCOMPARE(m_daemon->calls(fakedaemon::connect), 0);
        QCOMPARE(m_service->state(), LanConnectionState::disconnected);
        QVERIFY2(m_service->error()->contains(QLatin1String("was refused")), qPrintable(*m_service->error()));
    }

    // Builds the service first, because the table's row needs the port the daemon got. The daemon
    // would answer as usual; the owner in the table is the one reason to stop, and it must do so
    // before the key is sent.
    void aForeignListenerOnTheDaemonsPortGetsNoKey()
    {
        makeService();
        // The fake daemon's port as the kernel would show it, owned by user 1234.
        m_tcpTables
            = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
              "   0: 0100007F:"
            + QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0')
            + " 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1234        0 41 1 0 100 0 0 10 0\n";
        QVERIFY(!connectTo());
        QCOMPARE(m_daemon->calls(fakedaemon::connect), 0);
        // The message must name the owner, so that a reader of the error can tell whose process
        // holds the port.
        QVERIFY2(m_service->error()->contains(QLatin1String("user 1234")), qPrintable(*m_service->error()));
    }

    void theOwnerCheckReadsTheKernelsTable_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("foreign"); // -1: none
        const QByteArray header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n";
        // Port 53215 is 0xCFDF.
        // clang-format off
        QTest::newRow("root listens")        << header + "   0: 0100007F:CFDF 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0 0 1\n" << -1;
        QTest::newRow("the user listens")    << header + "   0: 0100007F:CFDF 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 1\n" << -1;
        QTest::newRow("another user")        << header + "   0: 0100007F:CFDF 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 1\n" << 1001;
        // A listener on any address also takes loopback connections, so it counts, and the longer
        // IPv6 address must not upset the reading of the row.
        QTest::newRow("any address, v6")     << header + "   0: 00000000000000000000000000000000:CFDF 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1002 0 1\n" << 1002;
        // State 01 is an established connection. It uses the port number without listening on it,
        // so its owner does not matter.
        QTest::newRow("a client, not a listener") << header + "   0: 0100007F:CFDF 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1001 0 1\n" << -1;
        // CFE0 is 53216, one above the port asked for.
        QTest::newRow("another port")        << header + "   0: 0100007F:CFE0 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 1\n" << -1;
        QTest::newRow("nobody")              << header << -1;
        // clang-format on
    }

    void theOwnerCheckReadsTheKernelsTable()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, foreign);
        // Calls the check directly with the row's text, so no socket is needed. It gives the uid
        // of a foreign listener, or no value where the row says -1.
        const auto owner = languard::foreignListener(rows, 53215, 1000);
        QCOMPARE(owner.has_value(), foreign >= 0);
        if (owner)
            QCOMPARE(int(*owner), foreign);
    }
};

// Runs the tests with a QCoreApplication: the tasks, timers and signals need its event loop, but
// no display.
QTEST_GUILESS_MAIN(TestNetbirdCliService)
#include "test_netbird_cli_service.moc"
