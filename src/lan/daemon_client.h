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

// A call's outcome: the response, or the failure as text ("UNAVAILABLE: failed to connect").
template<typename Response>
struct Reply {
    std::optional<Response> response;
    QString error;

    bool ok() const { return response.has_value(); }
};

template<typename Response>
using Done = std::function<void(const Reply<Response> &)>;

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

#define TervalinDaemonModule_iid "org.tervalin.DaemonModule/1"
Q_DECLARE_INTERFACE(DaemonModule, TervalinDaemonModule_iid)
