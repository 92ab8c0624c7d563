#include "services/sockets_service.h"

#include "platform/app_config.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "services/local_notifications_service.h"

#include <QDebug>
#include <QMetaObject>

namespace {

const QString logPrefix = QStringLiteral("SocketsService: ");
constexpr auto serviceStartedEvent = "service_started";
constexpr auto fcmTokenHeader = "fcm_token";

// The starter's messages go to the console, not through the shared logger.
void consolePrint(const QString &text)
{
    qDebug().noquote() << text;
}

// Holds the handler until its task ends: a coroutine lambda's captures live in
// the lambda object, which the table may drop (a new start) while the task waits.
QCoro::Task<> runAsyncCommand(std::shared_ptr<SocketsService::AsyncCommandHandler> handler, SocketData data)
{
    co_await (*handler)(std::move(data));
}

} // namespace

SocketsService::SocketsService(std::shared_ptr<SecureStorage> storage, socketio::SocketIoOptions baseOptions,
                               QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_baseOptions(std::move(baseOptions))
{
}

SocketsService::~SocketsService()
{
    // A context may outlive our members (the service itself, or one of its
    // children, is destroyed after them): its destroyed signal must not reach
    // the subscriber table any more.
    for (auto &[id, subscriber] : m_subscribers)
        QObject::disconnect(subscriber.contextWatch);
    m_subscribers.clear();
    if (m_socket) {
        // Quietly: listeners must not run against a service being destroyed.
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->dispose();
        delete m_socket;
    }
}

QCoro::Task<> SocketsService::start()
{
    if (m_running) {
        appLog().warning(logPrefix + QStringLiteral("already running, skipping."));
        co_return;
    }
    m_running = true;
    m_ready = false;
    m_buffer.clear();
    m_handlers.clear();
    const quint64 lifecycle = ++m_lifecycle;
    appLog().info(logPrefix + QStringLiteral("starting..."));

    const AliveCheck alive(this);
    // A stop (or a stop and a new start) while the storage is read ends this start:
    // it must not open a socket for a session that is over.
    const auto superseded = [&alive, this, lifecycle] { return !alive || m_lifecycle != lifecycle; };

    try {
        const auto storage = m_storage;
        if (!storage)
            throw SecureStorageError("SocketsService: no secure storage");
        const std::optional<QString> token = co_await storage->read(QString::fromLatin1(securekeys::token));
        if (superseded())
            co_return;
        const std::optional<QString> userId = co_await storage->read(QString::fromLatin1(securekeys::userId));
        if (superseded())
            co_return;
        const std::optional<QString> username = co_await storage->read(QString::fromLatin1(securekeys::username));
        if (superseded())
            co_return;
        m_userId = userId;
        m_username = username.value_or(QString());

        const QString url = AppConfig::value(QString::fromLatin1(configkeys::socketsUrl));
        appLog().info(logPrefix + QStringLiteral("connecting to ") + url);

        socketio::SocketIoOptions options = m_baseOptions;
        options.reconnection = true;
        options.autoConnect = true;
        // The server decides about a missing token: the key goes with no value.
        options.auth
            = QJsonObject{{QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue(QJsonValue::Null)}};
        options.extraHeaders = {{QByteArray(fcmTokenHeader), QByteArray("")}};
        // A new client per start: nothing of an earlier connection is reused.
        m_socket = new socketio::SocketIoClient(QUrl(url), std::move(options), this);

        registerListeners();
        registerCommands();
        emitLocal(QString::fromLatin1(serviceStartedEvent));
    } catch (...) {
        // A newer stop or start owns the state by now; leave it alone.
        if (!superseded()) {
            m_running = false;
            // The socket must not outlive the failed start: it would keep reconnecting with the token.
            disposeSocket();
        }
        logFailure(logPrefix + QStringLiteral("failed to start: "), std::current_exception());
    }
}

void SocketsService::stop()
{
    if (m_socket) {
        const AliveCheck socketAlive(m_socket.data());
        // Closing a connected socket runs its disconnect listeners, while they are still attached.
        m_socket->close();
        if (socketAlive)
            disposeSocket();
    }
    m_socket = nullptr;
    m_running = false;
    m_ready = false;
    ++m_lifecycle;
    appLog().info(logPrefix + QStringLiteral("stopped."));
}

void SocketsService::disposeSocket()
{
    if (!m_socket)
        return;
    socketio::SocketIoClient *socket = m_socket;
    m_socket = nullptr;
    socket->dispose();
    // Later: stop may run inside one of the socket's own callbacks.
    socket->deleteLater();
}

void SocketsService::invoke(const QString &name, SocketData data)
{
    const auto lasting = m_lastingHandlers.find(name);
    if (lasting != m_lastingHandlers.end()) {
        const CommandHandler handler = lasting->second;
        runHandler(name, handler, data);
        return;
    }
    if (!m_ready) {
        appLog().info(logPrefix + QStringLiteral("invoke(") + name + QStringLiteral(") buffered."));
        m_buffer.push_back(BufferedCommand{name, std::move(data)});
        return;
    }
    dispatch(name, data);
}

void SocketsService::dispatch(const QString &name, const SocketData &data)
{
    const auto it = m_handlers.find(name);
    if (it == m_handlers.end()) {
        appLog().warning(logPrefix + QStringLiteral("no handler for command \"") + name + QStringLiteral("\"."));
        return;
    }
    // A copy: the handler may replace the table (a stop and a new start).
    const CommandHandler handler = it->second;
    runHandler(name, handler, data);
}

void SocketsService::runHandler(const QString &name, const CommandHandler &handler, const SocketData &data)
{
    // One failing command must neither reach the caller of invoke nor end a flush half-way.
    try {
        handler(data);
    } catch (...) {
        handleUncaughtError(logPrefix + QStringLiteral("command \"") + name + u'"', std::current_exception());
    }
}

void SocketsService::registerCommand(const QString &name, CommandHandler handler)
{
    m_handlers[name] = std::move(handler);
}

void SocketsService::registerAsyncCommand(const QString &name, AsyncCommandHandler handler)
{
    auto shared = std::make_shared<AsyncCommandHandler>(std::move(handler));
    registerCommand(name, [shared](const SocketData &data) {
        spawn(runAsyncCommand(shared, data), QStringLiteral("SocketsService"));
    });
}

void SocketsService::registerLastingCommand(const QString &name, AsyncCommandHandler handler)
{
    auto shared = std::make_shared<AsyncCommandHandler>(std::move(handler));
    m_lastingHandlers[name]
        = [shared](const SocketData &data) { spawn(runAsyncCommand(shared, data), QStringLiteral("SocketsService")); };
}

void SocketsService::flushBuffer()
{
    m_ready = true;
    if (m_buffer.empty())
        return;
    appLog().info(logPrefix + QStringLiteral("flushing %1 buffered command(s).").arg(m_buffer.size()));
    const auto held = std::exchange(m_buffer, {});
    const AliveCheck alive(this);
    for (const BufferedCommand &command : held) {
        dispatch(command.event, command.data);
        if (!alive)
            return;
    }
}

void SocketsService::registerListeners()
{
    if (m_listenerRegistrar)
        m_listenerRegistrar(*this);
}

void SocketsService::registerCommands()
{
    if (m_commandRegistrar)
        m_commandRegistrar(*this);
    flushBuffer();
}

void SocketsService::emitLocal(const QString &event, SocketData data)
{
    std::vector<int> receivers;
    for (const auto &[id, subscriber] : m_subscribers) {
        if (subscriber.event == event)
            receivers.push_back(id);
    }
    if (receivers.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, receivers = std::move(receivers), data = std::move(data)] {
            for (const int id : receivers) {
                const auto it = m_subscribers.find(id);
                if (it == m_subscribers.end() || (it->second.hasContext && !it->second.context))
                    continue;
                const LocalEventHandler handler = it->second.handler;
                try {
                    handler(data);
                } catch (...) {
                    handleUncaughtError(QStringLiteral("SocketsService"), std::current_exception());
                }
            }
        },
        Qt::QueuedConnection);
}

int SocketsService::on(const QString &event, QObject *context, LocalEventHandler handler)
{
    const int id = m_nextSubscription++;
    Subscriber subscriber{event, context, context != nullptr, std::move(handler), {}};
    if (context)
        subscriber.contextWatch = connect(context, &QObject::destroyed, this, [this, id] { m_subscribers.erase(id); });
    m_subscribers[id] = std::move(subscriber);
    return id;
}

void SocketsService::off(int subscription)
{
    const auto it = m_subscribers.find(subscription);
    if (it == m_subscribers.end())
        return;
    QObject::disconnect(it->second.contextWatch);
    m_subscribers.erase(it);
}

SocketsService &socketsService()
{
    return serviceLocator().get<SocketsService>();
}

QCoro::Task<std::optional<QString>> readTokenOrStopSockets()
{
    std::optional<QString> token;
    try {
        const auto storage = secureStorage();
        token = co_await storage->read(QString::fromLatin1(securekeys::token));
    } catch (...) {
        logFailure(QStringLiteral("readTokenOrStopSockets: cannot read the token: "), std::current_exception(),
                   AppLogger::Level::warning);
        token.reset();
    }
    if (token)
        co_return token;
    try {
        socketsService().stop();
    } catch (...) {
        logFailure(QStringLiteral("readTokenOrStopSockets: cannot stop the service: "), std::current_exception(),
                   AppLogger::Level::warning);
    }
    co_return std::nullopt;
}

QCoro::Task<> startServicesWithStoredToken()
{
    try {
        const auto storage = secureStorage();
        const std::optional<QString> token = co_await storage->read(QString::fromLatin1(securekeys::token));
        if (!token) {
            consolePrint(QStringLiteral("No se puede iniciar servicio: token no encontrado"));
            co_return;
        }
        consolePrint(QStringLiteral("Iniciando servicio con token disponible"));
        const auto notifications = localNotificationsService();
        co_await notifications->initialize();
        consolePrint(QStringLiteral("Servicio configurado"));
        spawn(socketsService().start(), QStringLiteral("SocketsService"));
        consolePrint(QStringLiteral("Servicio iniciado automáticamente con token"));
    } catch (...) {
        consolePrint(QStringLiteral("Error al inicializar servicio: ") + describeException(std::current_exception()));
    }
}
