#pragma once

#include "lan/daemon_client.h"

#include <QObject>

class LateModule;

// The daemon client that the VPN service holds from its start: the daemon's late module (and
// with it gRPC and protobuf) is loaded, and the channel made, at the first call. When the
// module is missing or fails, every call completes with an error that says so.
class LateDaemonClient final : public TervalinDaemonClient
{
public:
    static constexpr auto moduleName = "tervalin_daemon_grpc";

    // target defaults to the daemon's own address; module defaults to the process-wide one.
    explicit LateDaemonClient(QString target = QString(), LateModule *module = nullptr);
    ~LateDaemonClient() override;

    void ping(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::PingResponse> done) override;
    void connect(const daemonrpc::ConnectRequest &request, std::chrono::milliseconds deadline,
                 daemonrpc::Done<daemonrpc::ConnectResponse> done) override;
    void disconnect(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::DisconnectResponse> done) override;
    std::unique_ptr<daemonrpc::StatusSubscription> subscribeStatus(daemonrpc::StatusHandlers handlers) override;

    // Whether the real client exists yet (it does after the first call, when the module loaded).
    bool isMade() const { return m_client != nullptr; }

    // The process-wide daemon module, opened at its first use.
    static LateModule &processModule();

private:
    // The real client, made at the first call; null (error set) when the module failed.
    TervalinDaemonClient *client();
    template<typename Response>
    void fail(daemonrpc::Done<Response> done);

    QString m_target;
    LateModule *m_module;
    std::unique_ptr<TervalinDaemonClient> m_client;
    QString m_error;
    // Failures are reported from the event loop, like the real client's replies; they are
    // dropped with this object.
    QObject m_context;
};
