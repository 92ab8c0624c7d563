/*
 * Binds command names to handlers that write to the store, emit to the server or change the
 * service's state. Each call of registerSocketCommands takes one context, and its small helpers
 * attach the handlers to it. Chat messages take a separate path: their command holds only the
 * service, and sendChatMessage stores a pending row before it looks for a socket. That row is what
 * a later connect finds and resends.
 */
#include "realtime/socket_commands.h"

#include "models/outgoing_chat_message.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/secure_storage.h"
#include "platform/spawn.h"
#include "realtime/realtime_context.h"
#include "realtime/realtime_protocol.h"
#include "repositories/chat_repository.h"
#include "repositories/match_repository.h"
#include "repositories/notification_repository.h"
#include "repositories/repository_hub.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"

#include <QDateTime>

namespace {

using Context = std::shared_ptr<RealtimeContext>;
using namespace realtimedata;
using namespace realtime;

const QString logPrefix = QStringLiteral("SocketsService: ");

QJsonArray dataArgument(const SocketData &data)
{
    // Only absent data gives an empty list; an empty object is still sent, as [{}].
    return data ? QJsonArray{*data} : QJsonArray{};
}

QJsonArray textArgument(const std::optional<QString> &text)
{
    return text ? QJsonArray{*text} : QJsonArray{};
}

// The handler of "chat:new_message": what escapes the send is logged here.
QCoro::Task<> newMessageCommand(SocketsService *service, SocketData data)
{
    try {
        if (!data)
            throw RealtimeError("chat:new_message without data");
        // Parsing sits inside the try too, so data that cannot be read is logged like a failed
        // store and the task still completes normally.
        const OutgoingChatMessage message = OutgoingChatMessage::fromJson(*data);
        co_await sendChatMessage(service, message);
    } catch (...) {
        logFailure(logPrefix + QStringLiteral("failed to send a chat message: "), std::current_exception());
    }
}

// Sets the open conversation and clears its desktop notifications.
void enterRoom(const Context &context, const SocketData &data)
{
    // Read before anything changes: a room that is not text throws here and leaves the current
    // room as it was.
    const QString room = optionalText(data, keys::room).value_or(QString());
    context->service->setCurrentRoom(room);
    // The room is captured by value because the notification task may still run after this
    // function has returned.
    notifyDesktop(QStringLiteral("clearing a room"),
                  [room](LocalNotificationsService &service) { return service.deleteRoomMessages(room); });
}

QCoro::Task<> updateUsername(Context context, SocketData data)
{
    const QString username = optionalText(data, keys::username).value_or(QString());
    if (!context->service)
        co_return;
    context->service->setUsername(username);
    // The local shared pointer keeps the storage alive across the write, even if the service goes
    // meanwhile.
    const std::shared_ptr<SecureStorage> storage = context->service->storage();
    if (storage)
        co_await storage->write(QString::fromLatin1(securekeys::username), username);
}

QCoro::Task<> readAllNotifications(Context context, SocketData)
{
    try {
        const int unread = co_await context->notifications->countUnread();
        // With 0 unread nothing is sent; with 3, one event without arguments goes out. No rows are
        // changed here.
        if (unread > 0)
            context->emitToServer(QString(toServer::readAllNotifications));
    } catch (...) {
        logFailure(logPrefix + QStringLiteral("failed to count unread notifications: "), std::current_exception());
    }
}

QCoro::Task<> addPlayerToMatch(Context context, SocketData data)
{
    // Both keys are read before the store is touched, so a missing player leaves no half-done
    // join.
    const QString match = requiredText(data, keys::match);
    const QString player = requiredText(data, keys::player);
    co_await context->matches->joinMatch(match, player);
}

// Parameters are taken by value so the coroutine owns them: the acknowledgement callback that
// spawns it returns without waiting.
QCoro::Task<> deleteNotificationRow(Context context, QString id)
{
    co_await context->notifications->deleteNotification(id);
}

} // namespace

QCoro::Task<> sendChatMessage(SocketsService *service, OutgoingChatMessage message)
{
    // The service is a raw pointer and may be destroyed during a co_await, so it is tested through
    // this check before being used again after one.
    const AliveCheck alive(service);
    std::optional<QString> creator = service->userId();
    if (!service->isRunning()) {
        // No start has read it (or it may be of an earlier session): the stored one holds.
        const std::shared_ptr<SecureStorage> storage = service->storage();
        creator.reset();
        if (storage)
            creator = co_await storage->read(QString::fromLatin1(securekeys::userId));
        if (!alive)
            throw RealtimeError("the realtime service went before the message was stored");
    }
    // Covers both sources of the id, the running service and the storage, and runs before any row
    // is written.
    if (!creator || creator->isEmpty())
        throw RealtimeError("no signed-in user to send as");

    ChatMessageCompanion row;
    row.id = message.id;
    row.status = ChatMessageStatus::sent;
    row.content = message.content;
    row.conversation = message.conversation;
    row.creator = *creator;
    // The device's clock in UTC, since no server date exists yet.
    row.date = QDateTime::currentDateTimeUtc();
    row.type = message.type;
    // Separate from status, which is already "sent" here: sendState is the field the delayed
    // resend tests to see whether the server still lacks the message.
    row.sendState = SendState::pending;
    co_await RepositoryHub::instance().chatRepository().saveMessage(row);

    // Looked up only after the save, because the socket may have been lost or replaced while the
    // row was being written.
    socketio::SocketIoClient *socket = alive ? service->socket() : nullptr;
    if (!socket || !socket->isConnected())
        co_return;
    // Sent under the same id as the row, so the server's answer can mark that row sent or failed.
    OutgoingMessages::of(*socket).send(message.id, OutgoingMessages::payloadOf(message));
}

void registerSocketCommands(SocketsService &service)
{
    // A context of its own, not the listeners' one: its ingest and listenerQueue stay null and its
    // connection stays 0, so handlers here must not rely on them. Throws before registering
    // anything when the service has no socket.
    const Context context = RealtimeContext::take(service);
    // The async handlers hold the context; the sync ones take it weakly through the service table.
    const auto async = [&service, context](QLatin1StringView name, QCoro::Task<> (*handler)(Context, SocketData)) {
        service.registerAsyncCommand(QString(name),
                                     [context, handler](SocketData data) { return handler(context, std::move(data)); });
    };
    const auto sync = [&service, context](QLatin1StringView name,
                                          std::function<void(const Context &, const SocketData &)> handler) {
        service.registerCommand(
            QString(name), [context, handler = std::move(handler)](const SocketData &data) { handler(context, data); });
    };
    // One user-id-like key, sent as the only argument (none when absent): the server's
    // event has the command's name.
    const auto forward = [&sync](QLatin1StringView name, QLatin1StringView key) {
        // Name and key are copied into the handler, which is called long after this helper has
        // returned. For example, "user:request_connection" with {"user": "u1"} emits that event
        // with ["u1"], and with {} it emits an empty list.
        sync(name, [event = QString(name), key = QString(key)](const Context &c, const SocketData &data) {
            c->emitToServer(event, textArgument(optionalText(data, key)));
        });
    };

    sync(commands::initChat, [](const Context &c, const SocketData &data) {
        enterRoom(c, data);
        const std::optional<QString> room = optionalText(data, keys::room);
        // A missing room is sent as an explicit null, so this event has one argument in either
        // case, unlike the forwarded commands.
        c->emitToServer(QString(toServer::initChat),
                        QJsonArray{room ? QJsonValue(*room) : QJsonValue(QJsonValue::Null)});
    });
    sync(commands::joinRoom, [](const Context &c, const SocketData &data) { enterRoom(c, data); });
    // Local only: the server is not told.
    sync(commands::leaveRoom, [](const Context &c, const SocketData &) { c->service->setCurrentRoom(QString()); });
    sync(commands::disconnectChat, [](const Context &c, const SocketData &) {
        c->emitToServer(QString(toServer::disconnectChat));
        c->service->setCurrentRoom(QString());
    });
    sync(commands::updateRecipientStatus, [](const Context &c, const SocketData &data) {
        c->emitToServer(QString(toServer::updateRecipientStatus), dataArgument(data));
    });
    async(commands::updateUsername, updateUsername);
    sync(commands::updateAvailability, [](const Context &c, const SocketData &data) {
        // Sends the bare value, of whatever JSON kind, not the object around it: {"availability":
        // true} goes out as [true].
        c->emitToServer(QString(toServer::updateAvailability), argument(value(data, keys::availability)));
    });
    sync(commands::logout, [](const Context &c, const SocketData &) { c->emitToServer(QString(toServer::logout)); });
    forward(commands::requestConnection, keys::user);
    forward(commands::acceptRequest, keys::user);
    forward(commands::rejectConnection, keys::user);
    forward(commands::cancelConnection, keys::user);
    async(commands::readAllNotifications, readAllNotifications);
    forward(commands::joinToMatch, keys::match);
    forward(commands::leaveMatch, keys::match);
    // Writes only to the local store; nothing is emitted to the server.
    async(commands::newPlayerToMatch, addPlayerToMatch);
    sync(commands::deleteNotification, [](const Context &c, const SocketData &data) {
        const std::optional<QString> id = optionalText(data, keys::id);
        // Held weakly so that a callback still waiting for its answer does not keep the context
        // alive.
        const std::weak_ptr<RealtimeContext> weak = c;
        // The row goes only once the server has it: without an answer it stays.
        c->emitToServer(QString(toServer::deleteNotification), textArgument(id), [weak, id](const QJsonArray &) {
            const auto alive = weak.lock();
            // Without an id the event still goes out, with no arguments, but there is no row to
            // delete.
            if (alive && id)
                spawn(deleteNotificationRow(alive, *id), QStringLiteral("NotificationRepository"));
        });
    });
    sync(commands::deleteChatNotifications, [](const Context &, const SocketData &data) {
        // Clears the room's desktop notifications without making it the current room, which
        // enterRoom would do.
        const QString room = optionalText(data, keys::room).value_or(QString());
        notifyDesktop(QStringLiteral("clearing a room"),
                      [room](LocalNotificationsService &service) { return service.deleteRoomMessages(room); });
    });
    sync(commands::deleteAllNotifications, [](const Context &, const SocketData &) {
        notifyDesktop(QStringLiteral("clearing all"),
                      [](LocalNotificationsService &service) { return service.deleteAllNotifications(); });
    });
    sync(commands::isSocketConnected, [](const Context &c, const SocketData &) {
        // A socket already gone counts as not connected, so the question is still answered with
        // false.
        const bool connected = c->socket && c->socket->isConnected();
        // The answer comes back as a local event, because a synchronous handler returns nothing:
        // {"connected": true} or {"connected": false}.
        c->service->emitLocal(QString(local::socketStatus), QJsonObject{{QString(keys::connected), connected}});
    });
    sync(commands::stop, [](const Context &c, const SocketData &) {
        if (c->service)
            c->service->stop();
    });
    for (const QLatin1StringView relay : commands::callRelays) {
        // Each handler keeps its own copy of the name. A relay such as "make_call" invoked without
        // data goes out with no arguments.
        sync(relay, [event = QString(relay)](const Context &c, const SocketData &data) {
            c->emitToServer(event, dataArgument(data));
        });
    }
}

void registerLastingSocketCommands(SocketsService &service)
{
    // Lasting commands live in the service's own table: the service outlives each call.
    SocketsService *const self = &service;
    // Captures the service and no context, so it can be registered before a socket exists and is
    // not tied to one start; sendChatMessage finds the socket of the moment itself.
    service.registerLastingCommand(QString(commands::newMessage),
                                   [self](SocketData data) { return newMessageCommand(self, std::move(data)); });
}
