#include "realtime/socket_commands.h"

#include "models/outgoing_chat_message.h"
#include "platform/app_log.h"
#include "platform/secure_storage.h"
#include "platform/spawn.h"
#include "repositories/chat_repository.h"
#include "repositories/match_repository.h"
#include "repositories/notification_repository.h"
#include "services/local_notifications_service.h"
#include "realtime/realtime_context.h"
#include "services/sockets_service.h"

#include <QDateTime>

namespace {

using Context = std::shared_ptr<RealtimeContext>;
using namespace realtimedata;

const QString logPrefix = QStringLiteral("SocketsService: ");

// The relays of call signalling: the data goes to the server unchanged.
const char *const callRelays[] = {"make_call",  "answer_call",     "ice_candidate",    "join_call_room",
                                  "leave_call_room", "make_room_call", "answer_room_call", "room_ice_candidate"};

QJsonArray dataArgument(const SocketData &data)
{
    return data ? QJsonArray{*data} : QJsonArray{};
}

QJsonArray textArgument(const std::optional<QString> &text)
{
    return text ? QJsonArray{*text} : QJsonArray{};
}

// The chat message's row first, pending, so its bubble shows at once; then the emit.
QCoro::Task<> sendChatMessage(Context context, SocketData data)
{
    try {
        if (!data)
            throw RealtimeError("chat:new_message without data");
        const OutgoingChatMessage message = OutgoingChatMessage::fromJson(*data);
        if (!context->service)
            co_return;
        const std::optional<QString> creator = context->service->userId();
        if (!creator)
            throw RealtimeError("no signed-in user to send as");

        ChatMessageCompanion row;
        row.id = message.id;
        row.status = ChatMessageStatus::sent;
        row.content = message.content;
        row.conversation = message.conversation;
        row.creator = *creator;
        row.date = QDateTime::currentDateTime();
        row.type = message.type;
        row.pending = true;
        co_await context->chat->saveMessage(row);

        if (!context->socket || context->messageIds.contains(message.id))
            co_return;
        // Offline the row stays pending: the connect listener sends it once, after the catch-up.
        if (!context->socket->isConnected())
            co_return;
        context->messageIds.insert(message.id);
        const std::weak_ptr<RealtimeContext> weak = context;
        context->emitToServer(QStringLiteral("chat:message"), QJsonArray{*data}, [weak, id = message.id](const QJsonArray &) {
            if (const auto alive = weak.lock())
                alive->messageIds.remove(id);
        });
    } catch (...) {
        appLog().error(logPrefix + QStringLiteral("failed to send a chat message: "), std::current_exception());
    }
}

// Sets the open conversation and clears its desktop notifications.
void enterRoom(const Context &context, const SocketData &data)
{
    const QString room = optionalText(data, QStringLiteral("room")).value_or(QString());
    context->service->setCurrentRoom(room);
    notifyDesktop(QStringLiteral("clearing a room"),
                  [room](LocalNotificationsService &service) { return service.deleteRoomMessages(room); });
}

QCoro::Task<> updateUsername(Context context, SocketData data)
{
    const QString username = optionalText(data, QStringLiteral("username")).value_or(QString());
    if (!context->service)
        co_return;
    context->service->setUsername(username);
    const std::shared_ptr<SecureStorage> storage = context->service->storage();
    if (storage)
        co_await storage->write(QString::fromLatin1(securekeys::username), username);
}

QCoro::Task<> readAllNotifications(Context context, SocketData)
{
    try {
        const int unread = co_await context->notifications->countUnread();
        if (unread > 0)
            context->emitToServer(QStringLiteral("user:read_all_notifications"));
    } catch (...) {
        appLog().error(logPrefix + QStringLiteral("failed to count unread notifications: ") +
                       describeException(std::current_exception()));
    }
}

QCoro::Task<> addPlayerToMatch(Context context, SocketData data)
{
    const QString match = requiredText(data, QStringLiteral("match"));
    const QString player = requiredText(data, QStringLiteral("player"));
    co_await context->matches->joinMatch(match, player);
}

QCoro::Task<> deleteNotificationRow(Context context, QString id)
{
    co_await context->notifications->deleteNotification(id);
}

} // namespace

void registerSocketCommands(SocketsService &service)
{
    const Context context = RealtimeContext::take(service);
    // The async handlers hold the context; the sync ones take it weakly through the service table.
    const auto async = [&service, context](const char *name, QCoro::Task<> (*handler)(Context, SocketData)) {
        service.registerAsyncCommand(QString::fromLatin1(name),
                                     [context, handler](SocketData data) { return handler(context, std::move(data)); });
    };
    const auto sync = [&service, context](const char *name, std::function<void(const Context &, const SocketData &)> handler) {
        service.registerCommand(QString::fromLatin1(name),
                                [context, handler = std::move(handler)](const SocketData &data) { handler(context, data); });
    };
    // One user-id-like key, sent as the only argument (none when absent).
    const auto forward = [&sync](const char *name, const char *key) {
        sync(name, [event = QString::fromLatin1(name), key = QString::fromLatin1(key)](const Context &c, const SocketData &data) {
            c->emitToServer(event, textArgument(optionalText(data, key)));
        });
    };

    async("chat:new_message", sendChatMessage);
    sync("chat:init_chat", [](const Context &c, const SocketData &data) {
        enterRoom(c, data);
        const std::optional<QString> room = optionalText(data, QStringLiteral("room"));
        c->emitToServer(QStringLiteral("chat:init_chat"), QJsonArray{room ? QJsonValue(*room) : QJsonValue(QJsonValue::Null)});
    });
    sync("chat:join_room", [](const Context &c, const SocketData &data) { enterRoom(c, data); });
    sync("chat:leave_room", [](const Context &c, const SocketData &) { c->service->setCurrentRoom(QString()); });
    sync("chat:disconnect_chat", [](const Context &c, const SocketData &) {
        c->emitToServer(QStringLiteral("chat:disconnect_chat"));
        c->service->setCurrentRoom(QString());
    });
    sync("chat:update_recipient_status", [](const Context &c, const SocketData &data) {
        c->emitToServer(QStringLiteral("chat:update_recipient_status"), dataArgument(data));
    });
    async("user:update_username", updateUsername);
    sync("user:update_availability", [](const Context &c, const SocketData &data) {
        c->emitToServer(QStringLiteral("user:update_availability"), argument(value(data, QStringLiteral("availability"))));
    });
    sync("user:logout", [](const Context &c, const SocketData &) { c->emitToServer(QStringLiteral("user:logout")); });
    forward("user:request_connection", "user");
    forward("user:accept_request", "user");
    forward("user:reject_connection", "user");
    forward("user:cancel_connection", "user");
    async("user:read_all_notifications", readAllNotifications);
    forward("match:join_to_match", "match");
    forward("match:leave_match", "match");
    async("match:new_player_to_match", addPlayerToMatch);
    sync("notification:delete", [](const Context &c, const SocketData &data) {
        const std::optional<QString> id = optionalText(data, QStringLiteral("id"));
        const std::weak_ptr<RealtimeContext> weak = c;
        // The row goes only once the server has it: without an answer it stays.
        c->emitToServer(QStringLiteral("notification:delete"), textArgument(id),
                        [weak, id](const QJsonArray &) {
                            const auto alive = weak.lock();
                            if (alive && id)
                                spawn(deleteNotificationRow(alive, *id), QStringLiteral("NotificationRepository"));
                        });
    });
    sync("notification:delete_chat_notifications", [](const Context &, const SocketData &data) {
        const QString room = optionalText(data, QStringLiteral("room")).value_or(QString());
        notifyDesktop(QStringLiteral("clearing a room"),
                      [room](LocalNotificationsService &service) { return service.deleteRoomMessages(room); });
    });
    sync("notification:delete_all_notifications", [](const Context &, const SocketData &) {
        notifyDesktop(QStringLiteral("clearing all"),
                      [](LocalNotificationsService &service) { return service.deleteAllNotifications(); });
    });
    sync("is_socket_connected", [](const Context &c, const SocketData &) {
        const bool connected = c->socket && c->socket->isConnected();
        c->service->emitLocal(QStringLiteral("socket_status"), QJsonObject{{QStringLiteral("connected"), connected}});
    });
    sync("stop", [](const Context &c, const SocketData &) {
        if (c->service)
            c->service->stop();
    });
    for (const char *relay : callRelays) {
        sync(relay, [event = QString::fromLatin1(relay)](const Context &c, const SocketData &data) {
            c->emitToServer(event, dataArgument(data));
        });
    }
}
