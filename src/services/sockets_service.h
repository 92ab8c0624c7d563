#pragma once

#include "platform/secure_storage.h"
#include "socketio/socket_io_client.h"
#include "socketio/socket_io_options.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The data of a command or local event: a JSON object, or none.
using SocketData = std::optional<QJsonObject>;

// A command held until the command table is ready.
struct BufferedCommand {
    QString event;
    SocketData data;
};

// The client's single realtime connection: it owns the socket.io connection,
// runs commands through its command table (holding those that come before the
// table is ready) and re-announces events on a local event stream.
//
// The socket listeners and the command table are plugged in from outside
// through two registrars, run on every start against the new socket: first
// the listeners, then the commands, after which the held commands are flushed.
class SocketsService : public QObject
{
    Q_OBJECT

public:
    using CommandHandler = std::function<void(const SocketData &data)>;
    // Started by dispatch and not awaited; what escapes it goes to the uncaught-error handler.
    using AsyncCommandHandler = std::function<QCoro::Task<>(SocketData data)>;
    using Registrar = std::function<void(SocketsService &service)>;
    using LocalEventHandler = std::function<void(const SocketData &data)>;

    // baseOptions: socket.io options under those the service sets itself
    // (auth, headers); tests shorten the reconnection delays through them.
    explicit SocketsService(std::shared_ptr<SecureStorage> storage, socketio::SocketIoOptions baseOptions = {},
                            QObject *parent = nullptr);
    ~SocketsService() override;

    // Opens a new connection with the stored token. Never fails: failures are
    // logged and leave the service stopped.
    QCoro::Task<> start();
    // Closes and disposes of the socket; the disconnect listeners run first.
    void stop();

    // Runs the command now, or holds it while the command table is not ready. A lasting
    // command runs at once whatever the state.
    void invoke(const QString &name, SocketData data = std::nullopt);
    void registerCommand(const QString &name, CommandHandler handler);
    void registerAsyncCommand(const QString &name, AsyncCommandHandler handler);
    // A command that keeps its meaning while there is no connection (a typed chat message
    // is stored and goes out on a later connect): never held, never dropped, and kept
    // across starts and stops. Registered once, by the composition root's registrars.
    void registerLastingCommand(const QString &name, AsyncCommandHandler handler);
    // Marks the table ready and runs the held commands in arrival order.
    void flushBuffer();

    // Adds an event to the local stream. Subscribers at this moment receive it
    // in a later turn of the event loop, never inside this call.
    void emitLocal(const QString &event, SocketData data = std::nullopt);
    // Subscribes to the data of one local event until off() or until context is
    // destroyed. Returns the subscription id.
    int on(const QString &event, QObject *context, LocalEventHandler handler);
    void off(int subscription);

    // Registration points for the socket listeners and the command table.
    void setListenerRegistrar(Registrar registrar) { m_listenerRegistrar = std::move(registrar); }
    void setCommandRegistrar(Registrar registrar) { m_commandRegistrar = std::move(registrar); }
    void registerListeners();
    // Runs the command registrar, then flushBuffer().
    void registerCommands();

    // The live connection; null while stopped.
    socketio::SocketIoClient *socket() const { return m_socket; }
    std::shared_ptr<SecureStorage> storage() const { return m_storage; }

    QString currentRoom() const { return m_currentRoom; }
    void setCurrentRoom(const QString &room) { m_currentRoom = room; }
    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    std::optional<QString> userId() const { return m_userId; }

    bool isRunning() const { return m_running; }

private:
    friend struct SocketsServiceProbe;

    struct Subscriber {
        QString event;
        QPointer<QObject> context;
        bool hasContext = false;
        LocalEventHandler handler;
        QMetaObject::Connection contextWatch;
    };

    void dispatch(const QString &name, const SocketData &data);
    void runHandler(const QString &name, const CommandHandler &handler, const SocketData &data);
    void disposeSocket();

    std::shared_ptr<SecureStorage> m_storage;
    socketio::SocketIoOptions m_baseOptions;

    QPointer<socketio::SocketIoClient> m_socket;
    QString m_currentRoom;
    QString m_username;
    std::optional<QString> m_userId;
    bool m_running = false;
    bool m_ready = false;
    // Counts starts and stops, so a start that resumes after a stop gives up.
    quint64 m_lifecycle = 0;
    std::map<QString, CommandHandler> m_handlers;
    std::map<QString, CommandHandler> m_lastingHandlers;
    std::vector<BufferedCommand> m_buffer;

    Registrar m_listenerRegistrar;
    Registrar m_commandRegistrar;

    std::map<int, Subscriber> m_subscribers;
    int m_nextSubscription = 1;
};

// The singleton registered in serviceLocator(); fails when none is registered.
SocketsService &socketsService();

// The stored token; with none (or when it cannot be read) the service is
// stopped and none is yielded. Never fails.
QCoro::Task<std::optional<QString>> readTokenOrStopSockets();

// After sign-in: with a stored token, initialises desktop notifications and
// starts the service without awaiting it. Never fails; reports on the console.
QCoro::Task<> startServicesWithStoredToken();
