/*
 * Forwards daemon calls to a real client made at the first call, and answers them itself when that
 * client cannot be made. The calls go through client(), which settles once on either m_client or
 * m_error and keeps that result for the object's life. Failure answers are queued on the event
 * loop, so the callback does not run inside the call that was given it.
 */
#include "lan/late_daemon_client.h"

#include "platform/app_log.h"
#include "platform/late_module.h"

LateDaemonClient::LateDaemonClient(QString target, LateModule *module)
    : m_target(target.isEmpty() ? QStringLiteral("%1:%2").arg(QLatin1String(daemonrpc::host)).arg(daemonrpc::port)
                                : std::move(target))
    , m_module(module ? module : &processModule())
{
}

LateDaemonClient::~LateDaemonClient() = default;

LateModule &LateDaemonClient::processModule()
{
    static LateModule module{QLatin1String(moduleName)};
    return module;
}

TervalinDaemonClient *LateDaemonClient::client()
{
    // A recorded error is final: later calls get null at once and the module is not tried again.
    if (m_client || !m_error.isEmpty())
        return m_client.get();
    if (auto *module = m_module->instance<DaemonModule>())
        m_client = module->createClient(m_target);
    // Covers both a module that did not load and a createClient() that returned null. The fixed
    // prefix keeps m_error non-empty, which the test at the top relies on.
    if (!m_client) {
        m_error = QStringLiteral("LateDaemonClient: no daemon client: ") + m_module->error();
        appLog().error(m_error);
    }
    return m_client.get();
}

template<typename Response>
void LateDaemonClient::fail(daemonrpc::Done<Response> done)
{
    daemonrpc::Reply<Response> reply;
    reply.error = m_error;
    // With m_context as the receiver, Qt drops the queued call if this object is destroyed first.
    QMetaObject::invokeMethod(
        &m_context, [done = std::move(done), reply = std::move(reply)] { done(reply); }, Qt::QueuedConnection);
}

void LateDaemonClient::ping(std::chrono::milliseconds deadline, daemonrpc::Done<daemonrpc::PingResponse> done)
{
    if (TervalinDaemonClient *real = client())
        real->ping(deadline, std::move(done));
    else
        fail(std::move(done));
}

void LateDaemonClient::connect(const daemonrpc::ConnectRequest &request, std::chrono::milliseconds deadline,
                               daemonrpc::Done<daemonrpc::ConnectResponse> done)
{
    if (TervalinDaemonClient *real = client())
        real->connect(request, deadline, std::move(done));
    else
        fail(std::move(done));
}

void LateDaemonClient::disconnect(std::chrono::milliseconds deadline,
                                  daemonrpc::Done<daemonrpc::DisconnectResponse> done)
{
    if (TervalinDaemonClient *real = client())
        real->disconnect(deadline, std::move(done));
    else
        fail(std::move(done));
}

namespace {
// The stream of a client without its module: it ends at once with the module's error.
class FailedSubscription final : public daemonrpc::StatusSubscription
{
public:
    // Destroying the receiver drops the queued end, so it cannot run after a cancel; dropping the
    // subscription does the same.
    void cancel() override { m_context.reset(); }
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};
} // namespace

std::unique_ptr<daemonrpc::StatusSubscription> LateDaemonClient::subscribeStatus(daemonrpc::StatusHandlers handlers)
{
    if (TervalinDaemonClient *real = client())
        return real->subscribeStatus(std::move(handlers));
    auto failed = std::make_unique<FailedSubscription>();
    QMetaObject::invokeMethod(
        failed->m_context.get(),
        [end = std::move(handlers.end), error = m_error] {
            if (end)
                end(error);
        },
        Qt::QueuedConnection);
    return failed;
}
