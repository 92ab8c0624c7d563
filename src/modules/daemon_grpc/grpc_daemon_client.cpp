#include "modules/daemon_grpc/grpc_daemon_client.h"

#include <QCoreApplication>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <map>
#include <mutex>

namespace {

// One channel per daemon address for the life of the process. A channel's last hold, let go
// on the UI thread while gRPC's thread is still returning from that channel's last callback,
// frees the callback queue under it (a double free seen under load); a channel that is never
// let go cannot. There is one daemon address, so this holds one channel.
std::shared_ptr<grpc::Channel> channelTo(const QString &target)
{
    static std::mutex lock;
    // Never destroyed: gRPC's own shutdown at exit must not race a channel's destructor.
    static auto *channels = new std::map<std::string, std::shared_ptr<grpc::Channel>>;
    const std::lock_guard<std::mutex> held(lock);
    std::shared_ptr<grpc::Channel> &channel = (*channels)[target.toStdString()];
    if (!channel)
        channel = grpc::CreateChannel(target.toStdString(), grpc::InsecureChannelCredentials());
    return channel;
}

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

// The status stream's call: shared by its reader (on gRPC's threads) and its subscription (on
// the UI thread), so that a cancel after the stream's end still finds its context.
struct StreamCall {
    std::shared_ptr<grpc::Channel> channel;
    grpc::ClientContext context;
    tervalin_daemon::StatusStreamRequest request;
};

daemonrpc::StatusStreamResponse statusValue(const tervalin_daemon::StatusStreamResponse &response)
{
    daemonrpc::StatusStreamResponse value{text(response.state()), text(response.localip()), {}, text(response.error())};
    for (const tervalin_daemon::PeerInfo &peer : response.peers())
        value.peers.append({text(peer.ip()), text(peer.fqdn()), text(peer.connectiontype()), peer.direct()});
    return value;
}

// Reads the status stream on gRPC's threads and hands each response, then the end, to the UI
// thread, where they run while both the client and the subscription are there. Deletes itself
// when gRPC is done with the call.
class StatusReader final : public grpc::ClientReadReactor<tervalin_daemon::StatusStreamResponse>
{
public:
    StatusReader(std::shared_ptr<StreamCall> call, std::shared_ptr<bool> alive, std::shared_ptr<bool> active,
                 daemonrpc::StatusHandlers handlers)
        : m_call(std::move(call))
        , m_alive(std::move(alive))
        , m_active(std::move(active))
        , m_handlers(std::move(handlers))
    {
    }

    void start(tervalin_daemon::TervalinDaemon::Stub::async_interface *async)
    {
        async->SubscribeStatus(&m_call->context, &m_call->request, this);
        StartRead(&m_response);
        StartCall();
    }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return; // OnDone follows with the stream's status
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = m_alive, active = m_active, handler = m_handlers.response, value = statusValue(m_response)] {
                if (*alive && *active && handler)
                    handler(value);
            },
            Qt::QueuedConnection);
        StartRead(&m_response);
    }

    void OnDone(const grpc::Status &status) override
    {
        const QString error = status.ok()
            ? QString()
            : codeName(status.error_code()) + QStringLiteral(": ") + text(status.error_message());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = m_alive, active = m_active, end = m_handlers.end, error, call = std::move(m_call)] {
                if (!*alive || !*active)
                    return;
                *active = false;
                if (end)
                    end(error);
            },
            Qt::QueuedConnection);
        delete this;
    }

private:
    std::shared_ptr<StreamCall> m_call;
    std::shared_ptr<bool> m_alive;
    std::shared_ptr<bool> m_active;
    daemonrpc::StatusHandlers m_handlers;
    tervalin_daemon::StatusStreamResponse m_response;
};

class GrpcStatusSubscription final : public daemonrpc::StatusSubscription
{
public:
    GrpcStatusSubscription(std::shared_ptr<StreamCall> call, std::shared_ptr<bool> active)
        : m_call(std::move(call))
        , m_active(std::move(active))
    {
    }
    ~GrpcStatusSubscription() override { cancel(); }

    void cancel() override
    {
        *m_active = false;
        m_call->context.TryCancel();
    }

private:
    std::shared_ptr<StreamCall> m_call;
    std::shared_ptr<bool> m_active;
};

} // namespace

GrpcDaemonClient::GrpcDaemonClient(const QString &target)
    : m_channel(channelTo(target))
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

std::unique_ptr<daemonrpc::StatusSubscription> GrpcDaemonClient::subscribeStatus(daemonrpc::StatusHandlers handlers)
{
    auto call = std::make_shared<StreamCall>();
    call->channel = m_channel;
    auto active = std::make_shared<bool>(true);
    auto *reader = new StatusReader(call, m_alive, active, std::move(handlers));
    reader->start(m_stub->async());
    return std::make_unique<GrpcStatusSubscription>(std::move(call), std::move(active));
}
