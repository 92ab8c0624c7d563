#pragma once

#include "lan/daemon_client.h"
#include "lan/lan_connection_state.h"
#include "lan/lan_paths.h"
#include "lan/lan_peer.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ElevatedLauncher;
struct ElevatedRun;
namespace languard {
class SealedExecutable;
}

// Puts this computer into a match's virtual LAN through the local LAN daemon and takes it out
// again: unpacks the VPN client, starts the daemon with administrator rights when it does not
// answer, connects with the match's setup key, follows the daemon's status stream and recovers
// when it breaks. Its three signals are the broadcast streams; everything runs on the UI thread.
class NetbirdCliService : public QObject
{
    Q_OBJECT

public:
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    struct Parts {
        std::unique_ptr<TervalinDaemonClient> client; // default: the late module's, to the daemon's port
        std::shared_ptr<ElevatedLauncher> launcher; // default: pkexec
        LanPaths paths = LanPaths::installed();
        Sleep sleep; // default: a timer
        std::function<QByteArray()> tcpTables; // default: /proc/net/tcp and tcp6
        int daemonPort = daemonrpc::port;
    };

    explicit NetbirdCliService(Parts parts);
    ~NetbirdCliService() override;

    // The process-wide instance, made at the first call. In builds for the tests,
    // TERVALIN_LAN_DAEMON_PORT replaces the daemon's port (the tests' fake daemon).
    static std::shared_ptr<NetbirdCliService> instance();

    LanConnectionState state() const { return m_state; }
    const std::optional<QString> &localIp() const { return m_localIp; }
    const QList<LanPeer> &peers() const { return m_peers; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    const std::optional<QString> &netbirdPath() const { return m_netbirdPath; }

    // True when the daemon took the connect, or one is already under way or done.
    QCoro::Task<bool> connect(LanConnectParams params);
    QCoro::Task<> disconnect();

    static constexpr int daemonAttempts = 30;
    static constexpr int strikesToDisconnect = 3;

signals:
    void stateChanged(LanConnectionState state);
    void peersChanged(const QList<LanPeer> &peers);
    void statusMessageChanged(const std::optional<QString> &message);

private:
    void setState(LanConnectionState state);
    void setStatusMessage(std::optional<QString> message);
    void setError(const QString &error);
    void extractBinaries();
    QCoro::Task<bool> ensureDaemon();
    QCoro::Task<bool> spawnDaemon();
    QCoro::Task<bool> waitForDaemon(std::shared_ptr<const ElevatedRun> run);
    void subscribeStatus();
    void onStatus(const daemonrpc::StatusStreamResponse &response);
    QCoro::Task<> recoverStatusStream();
    QCoro::Task<bool> pingOk();
    // The kernel's view of who listens on the daemon's port; throws when another user does.
    void checkPortOwner() const;

    Parts m_parts;
    LanConnectionState m_state = LanConnectionState::disconnected;
    std::optional<QString> m_error;
    std::optional<QString> m_localIp;
    QList<LanPeer> m_peers;
    std::optional<QString> m_statusMessage;
    std::optional<QString> m_netbirdPath;
    std::unique_ptr<languard::SealedExecutable> m_vpnClient;
    std::unique_ptr<daemonrpc::StatusSubscription> m_subscription;
    int m_strikes = 0;
    // Raised by every disconnect: a connect or recovery that finds it changed after a wait
    // was overtaken by the user leaving.
    quint64 m_generation = 0;
};
