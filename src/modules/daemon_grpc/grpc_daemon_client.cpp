#include "modules/daemon_grpc/grpc_daemon_client.h"

#include <QCoreApplication>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace {

QString text(const std::string &bytes)
{
    return QString::fromStdString(bytes);
}

QString codeName(grpc::StatusCode code)
{
    switch (code) {
    case grpc::StatusCode::CANCELLED: return QStringLiteral("CANCELLED");
    case grpc::StatusCode::DEADLINE_EXCEEDED: return QStringLiteral("DEADLINE_EXCEEDED");
    case grpc::StatusCode::UNIMPLEMENTED: return QStringLiteral("UNIMPLEMENTED");
    case grpc::StatusCode::UNAVAILABLE: return QStringLiteral("UNAVAILABLE");
    default: return QStringLiteral("gRPC status %1").arg(int(code));
    }
}

// One call under way: gRPC holds it until its callback has run.
// It also holds the channel: a channel that goes while a call is under way releases the queue
// that call's callback still runs on.
template<typename Request, typename Response>
struct Call {
    std::shared_ptr<grpc::Channel> channel;
    grpc::ClientContext context;
    Request request;
    Response response;
};

// Starts a unary call through start(context, request, response, callback) and hands its
// outcome, turned into our value by convert, to done on the UI thread.
template<typename Request, typename Response, typename Value, typename Start, typename Convert>
void unary(std::shared_ptr<Call<Request, Response>> call, std::chrono::milliseconds deadline,
           const std::shared_ptr<bool> &alive, Start start, Convert convert, daemonrpc::Done<Value> done)
{
    call->context.set_deadline(std::chrono::system_clock::now() + deadline);
    auto *context = &call->context;
    auto *request = &call->request;
    auto *response = &call->response;
    start(context, request, response,
          [call, alive, convert = std::move(convert), done = std::move(done)](grpc::Status status) {
              daemonrpc::Reply<Value> reply;
              if (status.ok())
                  reply.response = convert(call->response);
              else
                  reply.error = codeName(status.error_code()) + QStringLiteral(": ") + text(status.error_message());
              // The channel's last hold is let go on the UI thread, never on gRPC's own.
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [alive, done, reply = std::move(reply), channel = std::move(call->channel)] {
                      if (*alive)
                          done(reply);
                  },
                  Qt::QueuedConnection);
          });
}

} // namespace

GrpcDaemonClient::GrpcDaemonClient(const QString &target)
    : m_channel(grpc::CreateChannel(target.toStdString(), grpc::InsecureChannelCredentials()))
    , m_stub(tervalin_daemon::TervalinDaemon::NewStub(m_channel))
    , m_alive(std::make_shared<bool>(true))
{
}

GrpcDaemonClient::~GrpcDaemonClient()
{
    *m_alive = false;
}

void GrpcDaemonClient::ping(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::PingResponse> done)
{
    auto call = std::make_shared<Call<tervalin_daemon::PingRequest, tervalin_daemon::PingResponse>>();
    call->channel = m_channel;
    auto *async = m_stub->async();
    unary(
        call, deadline, m_alive,
        [async](auto *context, auto *request, auto *response, auto callback) {
            async->Ping(context, request, response, std::move(callback));
        },
        [](const tervalin_daemon::PingResponse &response) { return daemonrpc::PingResponse{text(response.status())}; },
        std::move(done));
}

void GrpcDaemonClient::connect(const daemonrpc::ConnectRequest &request, std::chrono::milliseconds deadline,
                               daemonrpc::Done<daemonrpc::ConnectResponse> done)
{
    auto call = std::make_shared<Call<tervalin_daemon::ConnectRequest, tervalin_daemon::ConnectResponse>>();
    call->request.set_executablepath(request.executablePath.toStdString());
    call->request.set_configpath(request.configPath.toStdString());
    call->request.set_setupkey(request.setupKey.toStdString());
    call->request.set_managementurl(request.managementUrl.toStdString());
    call->channel = m_channel;
    auto *async = m_stub->async();
    unary(
        call, deadline, m_alive,
        [async](auto *context, auto *request, auto *response, auto callback) {
            async->Connect(context, request, response, std::move(callback));
        },
        [](const tervalin_daemon::ConnectResponse &response) {
            return daemonrpc::ConnectResponse{response.success(), text(response.errormessage())};
        },
        std::move(done));
}

void GrpcDaemonClient::disconnect(std::chrono::milliseconds deadline,
                                  daemonrpc::Done<daemonrpc::DisconnectResponse> done)
{
    auto call = std::make_shared<Call<tervalin_daemon::DisconnectRequest, tervalin_daemon::DisconnectResponse>>();
    call->channel = m_channel;
    auto *async = m_stub->async();
    unary(
        call, deadline, m_alive,
        [async](auto *context, auto *request, auto *response, auto callback) {
            async->Disconnect(context, request, response, std::move(callback));
        },
        [](const tervalin_daemon::DisconnectResponse &response) {
            return daemonrpc::DisconnectResponse{response.success(), text(response.errormessage())};
        },
        std::move(done));
}
