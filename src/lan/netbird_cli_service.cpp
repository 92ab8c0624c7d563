/*
 * Takes the computer into and out of the virtual LAN by driving the daemon and turning its answers
 * into states, messages and signals. connect() checks the match id, seals the VPN client, finds or
 * starts the daemon, asks it to join and then subscribes to its status stream. From there
 * onStatus() moves the state, and the end of the stream starts a recovery that subscribes anew or
 * gives up. The coroutines share m_state, m_generation and m_subscription; because disconnect()
 * can run while another one waits, connect() and the recovery compare m_generation after waiting
 * for the daemon.
 */
#include "lan/netbird_cli_service.h"

#include "i18n/language_settings.h"
#include "lan/daemon_reply.h"
#include "lan/lan_guards.h"
#include "lan/late_daemon_client.h"
#include "platform/alive_check.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/elevated_launcher.h"
#include "platform/pkexec_launcher.h"
#include "platform/spawn.h"
#include "platform/test_overrides.h"

#include <QFile>

#include <qcoro/qcorotimer.h>

#include <unistd.h>

#include <stdexcept>

namespace {

using std::chrono::milliseconds;
constexpr milliseconds pingDeadline{1000};
constexpr milliseconds connectDeadline{40000};
constexpr milliseconds disconnectDeadline{5000};
// Waited before each readiness ping. With the ping's 1000 ms deadline, one attempt takes up to
// about 2 seconds.
constexpr milliseconds attemptPause{1000};
constexpr milliseconds recoveryPause{2000};

// The daemon's and the service's own literals.
constexpr auto daemonMissing = "No se encontró el ejecutable del daemon.";
constexpr auto elevationFailed = "El usuario canceló la elevación de permisos o hubo un error.";
constexpr auto daemonNotStarted = "No se pudo iniciar el Demonio de Netbird.";
constexpr auto connectFailed = "El daemon falló al conectar: ";
constexpr auto serviceLost = "Se perdió la conexión con el servicio local.";
constexpr auto recoveryFailed = "Error al recuperar conexión: ";

QString latin(const char *text)
{
    // Decodes UTF-8, which the accented letters of the literals above need.
    return QString::fromUtf8(text);
}

const TextCatalog &texts()
{
    return LanguageSettings::instance().currentTexts();
}

void debug(const QString &message)
{
    appLog().debug(message);
}

// The default for m_parts.sleep. Awaiting a timer keeps the event loop running during the pause,
// where a blocking sleep would freeze it.
QCoro::Task<> timerSleep(milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

QByteArray kernelTcpTables()
{
    QByteArray tables;
    // Both tables are read, because an IPv6 socket that also accepts IPv4 connections is listed
    // only in tcp6.
    for (const char *name : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly))
            tables += file.readAll();
    }
    return tables;
}

std::optional<QString> present(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The connect-ignored set: a connect under way or done.
bool ignoresConnect(LanConnectionState state)
{
    // The error and disconnected states fall to the default, so a failed attempt can be repeated.
    switch (state) {
    case LanConnectionState::connecting:
    case LanConnectionState::authenticating:
    case LanConnectionState::waitingForNetwork:
    case LanConnectionState::extractingBinary:
    case LanConnectionState::startingDaemon:
    case LanConnectionState::connected: return true;
    default: return false;
    }
}

} // namespace

// Parts left empty get the real implementations, and those given are kept. The default client's
// address and the check of the port's owner both use daemonPort, so they speak of the same port.
NetbirdCliService::NetbirdCliService(Parts parts)
    : m_parts(std::move(parts))
{
    if (!m_parts.client)
        m_parts.client = std::make_unique<LateDaemonClient>(
            QStringLiteral("%1:%2").arg(QLatin1String(daemonrpc::host)).arg(m_parts.daemonPort));
    if (!m_parts.launcher)
        m_parts.launcher = std::make_shared<PkexecLauncher>();
    if (!m_parts.sleep)
        m_parts.sleep = timerSleep;
    if (!m_parts.tcpTables)
        m_parts.tcpTables = kernelTcpTables;
}

NetbirdCliService::~NetbirdCliService() = default;

std::shared_ptr<NetbirdCliService> NetbirdCliService::instance()
{
    // Never destroyed: it lives as long as the process, and gRPC's channel must not be torn
    // down by the static destructors after the application object has gone.
    static const auto *service = new std::shared_ptr<NetbirdCliService>([] {
        Parts parts;
        bool ok = false;
        // Without an override the text is empty and toInt leaves ok false, so daemonPort keeps its
        // default. "70000" parses but fails the range test, with the same result.
        const int port = testOverride("TERVALIN_LAN_DAEMON_PORT").value_or(QString()).toInt(&ok);
        if (ok && port > 0 && port < 65536)
            parts.daemonPort = port;
        return std::make_shared<NetbirdCliService>(std::move(parts));
    }());
    return *service;
}

// Setting the same state again emits nothing. The member is changed before the signal, so a slot
// that reads the state sees the new one.
void NetbirdCliService::setState(LanConnectionState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void NetbirdCliService::setStatusMessage(std::optional<QString> message)
{
    m_statusMessage = std::move(message);
    emit statusMessageChanged(m_statusMessage);
}

// The text is stored before the signals go out, so a slot reacting to the error state can read it.
// connect() and recoverStatusStream() go on to disconnected right after, so there the error state
// is only passed through while m_error keeps the reason.
void NetbirdCliService::setError(const QString &error)
{
    m_error = error;
    setStatusMessage(std::nullopt);
    setState(LanConnectionState::error);
}

// True means that the daemon accepted the join or that one is already under way or done, not that
// the network is up: the connected state comes later, through onStatus(). An attempt overtaken by
// disconnect() returns false and leaves the state to that call.
QCoro::Task<bool> NetbirdCliService::connect(LanConnectParams params)
{
    if (ignoresConnect(m_state)) {
        debug(QStringLiteral("[NetBird] Already connected or connecting. Ignored."));
        co_return true;
    }
    // Both are taken before the first co_await, to be compared after it. If the attempt starts at
    // generation 4 and disconnect() raises it to 5, the resumed attempt sees the difference and
    // stops.
    const AliveCheck alive(this);
    const quint64 generation = m_generation;
    m_error.reset();
    QString failure;
    try {
        // The id becomes part of a path the daemon writes as root.
        if (!languard::isPlainMatchId(params.matchId))
            throw std::runtime_error("Refused match id: not a plain id");
        setStatusMessage(texts().lan().status().extractingBinary());
        setState(LanConnectionState::extractingBinary);
        extractBinaries();
        const QString configPath = m_parts.paths.configFile(params.matchId);

        setStatusMessage(texts().lan().status().startingDaemon());
        setState(LanConnectionState::startingDaemon);
        const bool running = co_await ensureDaemon();
        // The alive test must come first, since m_generation may only be read while the object
        // exists.
        if (!alive || generation != m_generation)
            co_return false;
        if (!running) {
            setError(latin(daemonNotStarted));
            setState(LanConnectionState::disconnected);
            co_return false;
        }

        setStatusMessage(texts().lan().status().authenticating());
        setState(LanConnectionState::authenticating);
        debug(QStringLiteral("[NetBird] Llamando al daemon gRPC Connect()..."));
        // Placed after the daemon has answered and before the setup key is sent. It throws when
        // another user holds the port, and the catch below then ends the attempt.
        checkPortOwner();
        // extractBinaries() has set m_netbirdPath by now, or has thrown. The lambda below takes
        // its own copy of the request.
        const daemonrpc::ConnectRequest request{*m_netbirdPath, configPath, params.setupKey,
                                                AppConfig::value(QLatin1String(configkeys::netbirdUrl))};
        TervalinDaemonClient *client = m_parts.client.get();
        daemonrpc::ReplyAwaiter<daemonrpc::ConnectResponse> calling(
            [client, request](auto done) { client->connect(request, connectDeadline, std::move(done)); });
        const daemonrpc::Reply<daemonrpc::ConnectResponse> reply = co_await calling;
        // The two tests are apart here because they need different endings: without the object
        // there is no client left to call, while an overtaken attempt still has to undo its join.
        if (!alive)
            co_return false;
        // Done whatever the reply says, because a call that failed on this side, at its deadline
        // for instance, may still have joined in the daemon.
        if (generation != m_generation) {
            // The user left while the daemon joined: take the computer out again.
            daemonrpc::ReplyAwaiter<daemonrpc::DisconnectResponse> leaving(
                [client](auto done) { client->disconnect(disconnectDeadline, std::move(done)); });
            co_await leaving;
            // Only locals and free functions are used after this wait, so no further alive test is
            // needed.
            debug(QStringLiteral("[NetBird] Connect overtaken by a disconnect; left the network again."));
            co_return false;
        }
        // There are two levels of failure: a missing response means that the call itself failed
        // and is thrown, while a response with success false is the daemon's refusal and gets its
        // own prefix below.
        if (!reply.ok())
            throw std::runtime_error(reply.error.toStdString());
        const daemonrpc::ConnectResponse &answer = *reply.response;
        debug(QStringLiteral("[NetBird] Daemon Connect() devolvió: success=%1, error=\"%2\"")
                  .arg(answer.success ? QStringLiteral("true") : QStringLiteral("false"), answer.errorMessage));
        if (answer.success) {
            // Set before subscribing, so that the stream's responses move on from this state.
            setStatusMessage(texts().lan().status().waitingForNetwork());
            setState(LanConnectionState::waitingForNetwork);
            subscribeStatus();
            co_return true;
        }
        setError(latin(connectFailed) + answer.errorMessage);
        setState(LanConnectionState::disconnected);
        co_return false;
    } catch (...) {
        // Takes the failure of any step above as text, such as a refused id, a refused VPN client
        // or a foreign port owner. The members are touched only after the alive test that follows.
        failure = describeException(std::current_exception());
    }
    if (!alive)
        co_return false;
    appLog().error(texts().netbirdCli().errorConnectGeneric(failure));
    setError(failure);
    setState(LanConnectionState::disconnected);
    co_return false;
}

void NetbirdCliService::extractBinaries()
{
    // Made once per process: a sealed copy that nothing can change between this check and the
    // daemon's start, handed over as a path into this process's descriptors. A file unpacked
    // into the user's folder could be swapped by any process of the user before the root
    // daemon ran it.
    if (m_vpnClient)
        return;
    // If the constructor throws, m_vpnClient stays null and the next connect tries again. The
    // object is kept as a member because its path is valid only while it lives.
    m_vpnClient = std::make_unique<languard::SealedExecutable>(m_parts.paths.vpnClientAsset);
    m_netbirdPath = m_vpnClient->path();
    debug(QStringLiteral("[NetBird] Sealed the VPN client ") + m_parts.paths.vpnClientAsset + QStringLiteral(" as ")
          + *m_netbirdPath);
}

void NetbirdCliService::checkPortOwner() const
{
    // With this process running as user 1000, a listener of root or of 1000 passes, and one of
    // user 1001 throws.
    const auto owner = languard::foreignListener(m_parts.tcpTables(), m_parts.daemonPort, ::getuid());
    if (owner)
        throw std::runtime_error(QStringLiteral("The daemon's port %1 is held by user %2, not by root or this user")
                                     .arg(m_parts.daemonPort)
                                     .arg(*owner)
                                     .toStdString());
}

// Touches no member after the wait, so it needs no alive test of its own; waitForDaemon() makes
// one after calling it.
QCoro::Task<bool> NetbirdCliService::pingOk()
{
    TervalinDaemonClient *client = m_parts.client.get();
    daemonrpc::ReplyAwaiter<daemonrpc::PingResponse> pinging(
        [client](auto done) { client->ping(pingDeadline, std::move(done)); });
    const daemonrpc::Reply<daemonrpc::PingResponse> reply = co_await pinging;
    co_return reply.ok() && reply.response->status == QLatin1String("ok");
}

// A daemon that already answers "ok" is used as it is, without a new launch. An answer with
// another status also leads to spawnDaemon(), only without the log line.
QCoro::Task<bool> NetbirdCliService::ensureDaemon()
{
    const AliveCheck alive(this);
    TervalinDaemonClient *client = m_parts.client.get();
    daemonrpc::ReplyAwaiter<daemonrpc::PingResponse> pinging(
        [client](auto done) { client->ping(pingDeadline, std::move(done)); });
    const daemonrpc::Reply<daemonrpc::PingResponse> reply = co_await pinging;
    if (!alive)
        co_return false;
    if (reply.ok() && reply.response->status == QLatin1String("ok"))
        co_return true;
    if (!reply.ok())
        debug(QStringLiteral("[NetBird] Demonio no detectado, procediendo a iniciar (auto-spawn)..."));
    co_return co_await spawnDaemon();
}

QCoro::Task<bool> NetbirdCliService::spawnDaemon()
{
    const QString path = m_parts.paths.daemon;
    // Checked before the launch, because the launcher is to run this file with root's rights. The
    // text is empty when the file may be started; otherwise it goes into the log as the reason.
    const QString problem = languard::daemonFileProblem(path);
    if (!problem.isEmpty()) {
        appLog().error(QStringLiteral("[NetBird] Daemon exe not found at ") + path + QStringLiteral(" (") + problem
                       + QStringLiteral(")"));
        setError(latin(daemonMissing));
        co_return false;
    }
    debug(QStringLiteral("[NetBird] Launching daemon with UAC elevation..."));
    std::shared_ptr<const ElevatedRun> run = m_parts.launcher->start(path, {});
    debug(QStringLiteral("[NetBird] Daemon launched, waiting for it to be ready..."));
    co_return co_await waitForDaemon(std::move(run));
}

// Returns true at the first good ping. A launcher that exits with a failure ends the wait early;
// an exit with code 0 does not, and the pings go on. The run is taken by value, so the coroutine
// shares its ownership for as long as it waits.
QCoro::Task<bool> NetbirdCliService::waitForDaemon(std::shared_ptr<const ElevatedRun> run)
{
    const AliveCheck alive(this);
    // Copied into the coroutine, so the function being awaited does not go away with the service
    // during the pause.
    const Sleep sleep = m_parts.sleep;
    for (int attempt = 0; attempt < daemonAttempts; ++attempt) {
        co_await sleep(attemptPause);
        if (!alive)
            co_return false;
        // pkexec stays while the daemon runs; its exit with a failure is a refused prompt.
        if (run->exited && run->exitCode != 0) {
            appLog().error(QStringLiteral("[NetBird] Error launching daemon: ") + run->errorOutput);
            setError(latin(elevationFailed));
            co_return false;
        }
        const bool ready = co_await pingOk();
        if (!alive)
            co_return false;
        if (ready) {
            debug(QStringLiteral("[NetBird] Demonio auto-spawn levantó exitosamente."));
            co_return true;
        }
    }
    appLog().error(QStringLiteral("[NetBird] Demonio auto-spawn falló, no levantó a tiempo o el usuario canceló."));
    // Running out of attempts sets no error here; connect() and recoverStatusStream() each set
    // their own text when they get false.
    co_return false;
}

void NetbirdCliService::subscribeStatus()
{
    // The old stream goes first, so none of its late responses or its end can reach the handlers
    // while the new one starts.
    m_subscription.reset();
    m_strikes = 0;
    daemonrpc::StatusHandlers handlers;
    // The handlers can hold a bare this because the subscription is a member, and no handler runs
    // once it is gone.
    handlers.response = [this](const daemonrpc::StatusStreamResponse &response) { onStatus(response); };
    // The stream's end comes once, with its error when it failed: one recovery for both.
    handlers.end = [this](const QString &error) {
        if (error.isEmpty())
            debug(QStringLiteral("[NetBird] Status stream closed."));
        else
            appLog().error(QStringLiteral("[NetBird] Status stream error: ") + error);
        // A plain callback cannot await, so the recovery is handed to spawn() as a coroutine of
        // its own.
        spawn(recoverStatusStream(), QStringLiteral("NetbirdCliService"));
    };
    m_subscription = m_parts.client->subscribeStatus(std::move(handlers));
}

void NetbirdCliService::onStatus(const daemonrpc::StatusStreamResponse &response)
{
    // A response without an address keeps the last one known; disconnect() clears it.
    if (!response.localIp.isEmpty() && response.localIp != m_localIp) {
        m_localIp = response.localIp;
        debug(QStringLiteral("[NetBird] My IP: ") + response.localIp);
    }
    // Each response carries the whole list, so the old one is replaced and not merged, and the
    // signal goes out even when nothing changed.
    m_peers.clear();
    for (const daemonrpc::PeerInfo &peer : response.peers)
        m_peers.append({present(peer.ip), present(peer.fqdn), present(peer.connectionType), peer.direct});
    emit peersChanged(m_peers);

    const QString state = response.state.toLower();
    // "disconnected" contains "connected", so without the second test a lost connection would read
    // as a working one.
    if (state.contains(QLatin1String("connected")) && !state.contains(QLatin1String("disconnected"))) {
        m_strikes = 0;
        setStatusMessage(std::nullopt);
        setState(LanConnectionState::connected);
    } else if (state.contains(QLatin1String("connecting"))) {
        m_strikes = 0;
        setState(LanConnectionState::connecting);
    } else if (state.contains(QLatin1String("disconnected")) || state.contains(QLatin1String("idle"))
               || state.contains(QLatin1String("needs_login"))) {
        // While the join is still under way these reports are ignored, so an "idle" that comes
        // before the first "connected" does not end the attempt.
        if (m_state != LanConnectionState::connected)
            return;
        // Strikes count only in a row, as a connected or connecting report sets them back to 0:
        // connected, idle, connected, idle leaves the count at 1.
        ++m_strikes;
        debug(QStringLiteral("[NetBird] Disconnect strike %1/%2 (status: %3)")
                  .arg(m_strikes)
                  .arg(strikesToDisconnect)
                  .arg(response.state));
        if (m_strikes >= strikesToDisconnect) {
            setState(LanConnectionState::disconnected);
            m_strikes = 0;
        }
    }
}

// Runs when a stream has ended, by closing or by an error. It pauses, makes sure that a daemon
// answers, and then either subscribes again or ends in disconnected with an error.
QCoro::Task<> NetbirdCliService::recoverStatusStream()
{
    if (m_state == LanConnectionState::disconnected)
        co_return;
    const AliveCheck alive(this);
    // Taken before the pause, so a disconnect() during either wait below makes the recovery stop
    // without touching the state.
    const quint64 generation = m_generation;
    debug(QStringLiteral("[NetBird] Attempting to recover status stream..."));
    const Sleep sleep = m_parts.sleep;
    co_await sleep(recoveryPause);
    // A disconnect meanwhile: the user left, nothing is to be recovered.
    if (!alive || generation != m_generation || m_state == LanConnectionState::disconnected)
        co_return;
    QString failure;
    bool running = false;
    try {
        // This may launch the daemon again, and so ask for elevation again, when the ping gets no
        // good answer.
        running = co_await ensureDaemon();
    } catch (...) {
        // Only the text is kept here; it is shown after the test below, since the service may have
        // gone or the user left during the wait.
        failure = describeException(std::current_exception());
    }
    if (!alive || generation != m_generation)
        co_return;
    if (!failure.isEmpty()) {
        setError(latin(recoveryFailed) + failure);
        setState(LanConnectionState::disconnected);
    } else if (running) {
        debug(QStringLiteral("[NetBird] Daemon still alive. Re-subscribing..."));
        // The state stays as it was until the new stream's first response. If that stream ends
        // too, its end handler starts the next recovery.
        subscribeStatus();
    } else {
        appLog().error(QStringLiteral("[NetBird] Daemon is dead. Disconnecting."));
        setError(latin(serviceLost));
        setState(LanConnectionState::disconnected);
    }
}

QCoro::Task<> NetbirdCliService::disconnect()
{
    if (m_state == LanConnectionState::disconnected)
        co_return;
    const AliveCheck alive(this);
    // Raised before the first wait, so a connect() or a recovery that resumes while the daemon is
    // leaving sees that it was overtaken.
    ++m_generation;
    setStatusMessage(texts().lan().status().disconnecting());
    setState(LanConnectionState::disconnecting);
    // Dropped before the daemon is told to leave; otherwise the stream ending because of that
    // could start a recovery.
    m_subscription.reset();
    TervalinDaemonClient *client = m_parts.client.get();
    daemonrpc::ReplyAwaiter<daemonrpc::DisconnectResponse> leaving(
        [client](auto done) { client->disconnect(disconnectDeadline, std::move(done)); });
    const daemonrpc::Reply<daemonrpc::DisconnectResponse> reply = co_await leaving;
    if (!alive)
        co_return;
    // A failed call is only logged: the state goes to disconnected either way, so an unreachable
    // daemon cannot keep the user in the disconnecting state.
    if (reply.ok())
        debug(QStringLiteral("[NetBird] gRPC Disconnect() called successfully."));
    else
        appLog().warning(QStringLiteral("[NetBird] Could not contact daemon for disconnect: ") + reply.error);
    // Cleared before the state changes, so a slot reacting to disconnected finds no old address or
    // peers.
    m_localIp.reset();
    m_peers.clear();
    emit peersChanged(m_peers);
    setState(LanConnectionState::disconnected);
}
