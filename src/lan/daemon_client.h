#pragma once

#include <QList>
#include <QString>
#include <QtPlugin>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The LAN daemon's messages as the rest of the program sees them: plain values, so that only
// the daemon's late module links gRPC and protobuf. Header only: that module builds against
// it without linking this layer.
namespace daemonrpc {

inline constexpr auto host = "127.0.0.1";
inline constexpr int port = 53215;

struct PingResponse {
    QString status; // "ok" while the daemon is ready
};

struct ConnectRequest {
    QString executablePath;
    QString configPath;
    QString setupKey;
    QString managementUrl;
};

struct ConnectResponse {
    bool success = false;
    QString errorMessage;
};

struct DisconnectResponse {
    bool success = false;
    QString errorMessage;
};

struct PeerInfo {
    QString ip;
    QString fqdn;
    QString connectionType;
    bool direct = false;

    bool operator==(const PeerInfo &) const = default;
};

struct StatusStreamResponse {
    QString state; // the VPN client's status text
    QString localIp; // empty while none is assigned
    QList<PeerInfo> peers;
    QString error;
};

// A call's outcome: the response, or the failure as text ("UNAVAILABLE: failed to connect").
template<typename Response>
struct Reply {
    std::optional<Response> response;
    QString error;

    bool ok() const { return response.has_value(); }
};

template<typename Response>
using Done = std::function<void(const Reply<Response> &)>;

// One status stream's two callbacks: each response, then once its end (error empty when the
// daemon closed it, else the failure as text). Neither runs after the subscription is gone.
struct StatusHandlers {
    std::function<void(const StatusStreamResponse &)> response;
    std::function<void(const QString &error)> end;
};

// A status stream under way. Cancelling (or dropping it) ends the stream; no handler runs after.
class StatusSubscription
{
public:
    virtual ~StatusSubscription() = default;
    virtual void cancel() = 0;
};

} // namespace daemonrpc

// The client of the daemon's service "tervalin_daemon.TervalinDaemon" over one channel. Every
// call's done runs later on the UI thread, never inside the call, and not at all once the
// client is gone.
class TervalinDaemonClient
{
public:
    virtual ~TervalinDaemonClient() = default;

    virtual void ping(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::PingResponse> done) = 0;
    virtual void connect(const daemonrpc::ConnectRequest &request, std::chrono::milliseconds deadline,
                         daemonrpc::Done<daemonrpc::ConnectResponse> done)
        = 0;
    virtual void disconnect(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::DisconnectResponse> done)
        = 0;
    // The status stream, without a deadline. The handlers run on the UI thread.
    virtual std::unique_ptr<daemonrpc::StatusSubscription> subscribeStatus(daemonrpc::StatusHandlers handlers) = 0;
};

// The root object of the daemon's late module ("libtervalin_daemon_grpc.so").
class DaemonModule
{
public:
    virtual ~DaemonModule() = default;

    // A plain-text HTTP/2 channel to target ("127.0.0.1:53215") and its client; the channel
    // connects at the first call.
    virtual std::unique_ptr<TervalinDaemonClient> createClient(const QString &target) = 0;
};

#define TervalinDaemonModule_iid "org.tervalin.DaemonModule/2"
Q_DECLARE_INTERFACE(DaemonModule, TervalinDaemonModule_iid)
