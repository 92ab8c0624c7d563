#pragma once

#include "lan/daemon_client.h"

#include "tervalin_daemon.grpc.pb.h"

#include <grpcpp/channel.h>

#include <memory>

// The daemon's service over a gRPC channel, with gRPC's callback API: replies arrive on
// gRPC's threads and are handed to the UI thread.
class GrpcDaemonClient final : public TervalinDaemonClient
{
public:
    explicit GrpcDaemonClient(const QString &target);
    ~GrpcDaemonClient() override;

    void ping(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::PingResponse> done) override;
    void connect(const daemonrpc::ConnectRequest &request, std::chrono::milliseconds deadline,
                 daemonrpc::Done<daemonrpc::ConnectResponse> done) override;
    void disconnect(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::DisconnectResponse> done) override;
    std::unique_ptr<daemonrpc::StatusSubscription> subscribeStatus(daemonrpc::StatusHandlers handlers) override;

private:
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<tervalin_daemon::TervalinDaemon::Stub> m_stub;
    // False once the client is gone: replies still under way are then dropped. Read and
    // written on the UI thread only.
    std::shared_ptr<bool> m_alive;
};
