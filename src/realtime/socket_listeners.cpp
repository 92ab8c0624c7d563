#include "realtime/socket_listeners.h"

#include "database/conversions.h"
#include "models/accepted_connection.h"
#include "models/chat_message.h"
#include "models/connection_request.h"
#include "models/iso_date.h"
#include "models/match.h"
#include "models/match_invitation.h"
#include "models/match_ready_payload.h"
#include "models/recipient_status_update.h"
#include "models/user_notification.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/secure_storage.h"
#include "platform/spawn.h"
#include "repositories/chat_repository.h"
#include "repositories/match_repository.h"
#include "repositories/notification_repository.h"
#include "services/local_notifications_service.h"
#include "realtime/chat_ingest.h"
#include "realtime/listener_queue.h"
#include "realtime/listener_work.h"
#include "realtime/open_match_page.h"
#include "realtime/realtime_context.h"
#include "realtime/realtime_protocol.h"
#include "services/sockets_service.h"
#include "socketio/backoff.h"

#include <QDateTime>

#include <qcoro/qcorotimer.h>

namespace {

using Context = std::shared_ptr<RealtimeContext>;
using Args = QJsonArray;
using namespace realtimedata;
using namespace realtime;

const QString logPrefix = QStringLiteral("SocketsService: ");

// How often a failed catch-up is tried again within one connection; the next connect
// starts over.
constexpr int catchUpRetries = 5;

// How a listener's failure is handled: logged and dropped, or logged and passed on
// to the handler of uncaught errors. Either way the process and the other listeners go on.
enum class OnFailure { drop, report };

void logDropped(const QString &event, std::exception_ptr error)
{
    logFailure(logPrefix + QStringLiteral("dropped \"") + event + QStringLiteral("\": "), std::move(error));
}

// What fetches a dropped event's change again, by its name.
CatchUpKind catchUpFor(QLatin1StringView name)
{
    if (name.startsWith(QLatin1String("match:")))
        return CatchUpKind::matches;
    if (name == fromServer::readNotification || name == fromServer::notificationDeleted
        || name == fromServer::standardNotification || name == fromServer::requestAccepted
        || name == fromServer::connectionRejected)
        return CatchUpKind::notifications;
    return CatchUpKind::none;
}

// Its place in the queue, given back when the work ends however it ends.
struct QueuePlace {
    QPointer<ListenerQueue> queue;
    ~QueuePlace()
    {
        if (queue)
            queue->finish();
    }
};

// Runs one listener's asynchronous work to its end, unawaited; sign-out waits for it.
QCoro::Task<> guardedListener(QString event, OnFailure onFailure, QPointer<ListenerWork> running,
                              QPointer<ListenerQueue> queue, std::function<QCoro::Task<>()> work)
{
    const ListenerWork::Token token(running.data());
    const QueuePlace place{queue};
    try {
        co_await work();
    } catch (...) {
        logDropped(event, std::current_exception());
        if (onFailure == OnFailure::report)
            throw;
    }
}

void listen(const Context &context, QLatin1StringView name, OnFailure onFailure,
            std::function<QCoro::Task<>(const Context &, const Args &)> listener)
{
    const QString event(name);
    const CatchUpKind kind = catchUpFor(name);
    const std::weak_ptr<RealtimeContext> weak = context;
    context->socket->on(
        event, [weak, event, kind, onFailure, listener](const Args &args, const socketio::SocketIoClient::Reply &) {
            const Context alive = weak.lock();
            if (!alive || !alive->service)
                return;
            // A burst waits in the queue up to its bound; past it an event is dropped and counted.
            const QPointer<ListenerQueue> queue = alive->listenerQueue;
            if (queue && !queue->admit(event, kind))
                return;
            spawn(guardedListener(event, onFailure, alive->work, queue,
                                  [alive, args, listener] { return listener(alive, args); }),
                  QStringLiteral("SocketsService"));
        });
}

// A listener without store work: it runs at once, and a payload it cannot read is logged and dropped.
void listenNow(const Context &context, QLatin1StringView name,
               std::function<void(const Context &, const Args &)> listener)
{
    const QString event(name);
    const std::weak_ptr<RealtimeContext> weak = context;
    context->socket->on(event, [weak, event, listener](const Args &args, const socketio::SocketIoClient::Reply &) {
        const Context alive = weak.lock();
        if (!alive || !alive->service)
            return;
        try {
            listener(alive, args);
        } catch (...) {
            logDropped(event, std::current_exception());
        }
    });
}

bool isMe(const Context &context, const QString &userId)
{
    const std::optional<QString> me = context->service ? context->service->userId() : std::nullopt;
    return me && *me == userId;
}

// Read now, stored with the others of its batch; the batch raises the notifications.
void onChatMessage(const Context &context, const Args &args)
{
    const SocketData data = objectOrNone(args);
    context->service->emitLocal(QString(local::message), data);
    if (!data)
        throw RealtimeError("chat:message without a message");
    ChatMessage message = ChatMessage::fromJson(*data);
    if (message.creator.isEmpty())
        throw RealtimeError("chat:message without a creator");
    if (context->ingest)
        context->ingest->push(std::move(message));
}

QCoro::Task<> onSendedMessage(const Context &context, const Args &args)
{
    const QJsonObject data = requiredObject(args);
    const QString uid = requiredText(data, keys::uid);
    const QJsonValue message = data.value(keys::message);
    if (!message.isObject())
        throw RealtimeError("\"message\" is not a JSON object");
    const QString id = requiredText(message.toObject(), keys::id);
    const std::optional<QDateTime> date = parseIsoDateTime(requiredText(message.toObject(), keys::date));
    if (!date)
        throw RealtimeError("\"date\" is not an ISO-8601 date");
    co_await context->chat->confirmSentMessage(uid, id, *date);
}

QCoro::Task<> sendAgainLater(Context context, QString id, quint64 connection);

// The server's answer to a message sent: the row becomes sent, or failed with the reason,
// which ends its resends.
QCoro::Task<> recordAnswer(Context context, QString id, std::optional<QString> refusal)
{
    const ListenerWork::Token token(context->work.data());
    try {
        if (refusal && *refusal == sendRateRefusal) {
            // Not stored yet, not failed: it stays pending and goes again once the server's
            // rate has room (or with the next connection's resend).
            appLog().info(logPrefix + QStringLiteral("the server holds message ") + id
                          + QStringLiteral(" back for the send rate"));
            spawn(sendAgainLater(context, id, context->connection), QStringLiteral("SocketsService"));
        } else if (refusal) {
            appLog().warning(logPrefix + QStringLiteral("the server refused message ") + id + QStringLiteral(": ")
                             + *refusal);
            co_await context->chat->markMessageFailed(id, *refusal);
        } else {
            co_await context->chat->markMessageSent(id);
        }
    } catch (...) {
        // Logged by the repository; an unrecorded "sent" changes nothing, a refusal comes again
        // with the next resend.
    }
}

// The match removed from is dropped; the page showing it is left.
QCoro::Task<> onPlayerRemoved(const Context &context, const Args &args)
{
    const QString id = requiredTextPayload(args);
    co_await context->matches->deleteMatch(id);
    OpenMatchPage *page = openMatchPage();
    if (!page)
        co_return;
    const std::optional<QString> selected = page->selectedMatchId();
    if (selected && *selected == id)
        page->leaveRemovedMatch();
}

// The connect that started some work is still the live one.
bool stillConnected(const Context &context, quint64 connection)
{
    return context->service && context->socket && context->socket->isConnected() && context->connection == connection;
}

QCoro::Task<> writeLastSyncDate(std::shared_ptr<SecureStorage> storage, QString date)
{
    co_await storage->write(QString::fromLatin1(securekeys::lastSyncDate), date);
}

QCoro::Task<> resendPending(Context context, quint64 connection)
{
    const QList<ChatMessageData> pending = co_await context->chat->getPendingMessages();
    // Lost meanwhile: the next connect sends them.
    if (!stillConnected(context, connection))
        co_return;
    appLog().debug(logPrefix + QString::number(pending.size()) + QStringLiteral(" pending message(s) to resend."));
    if (context->outgoing)
        context->outgoing->resend(pending);
}

// How long a message the server held back for its send rate waits before it goes again: the
// rate lets a few messages a second through.
constexpr std::chrono::milliseconds kSendRateWait{1000};

QCoro::Task<> sendAgainLater(Context context, QString id, quint64 connection)
{
    // No work is counted while it waits, so a sign-out does not wait for it.
    co_await QCoro::sleepFor(kSendRateWait);
    if (!stillConnected(context, connection))
        co_return;
    const ListenerWork::Token token(context->work.data());
    QList<ChatMessageData> again;
    try {
        QList<ChatMessageData> pending = co_await context->chat->getPendingMessages();
        for (ChatMessageData &row : pending) {
            // A "sent" row the server has taken already.
            if (row.id == id && row.sendState == SendState::pending)
                again << std::move(row);
        }
    } catch (...) {
        // Logged by the repository; the next connection's resend sends it.
        co_return;
    }
    if (!again.isEmpty() && context->outgoing && stillConnected(context, connection))
        context->outgoing->resend(again);
}

// What a connect has caught up so far, and from where.
struct CatchUp {
    QDateTime since;
    // Where the message catch-up starts, taken at the connect; none: nothing to catch up.
    std::optional<QDateTime> start;
    bool startTaken = false;
    bool messagesDone = false;
    bool matchesDone = false;
    // The last step's failure, which the repository has logged.
    std::exception_ptr failure;
};

// Runs what is left of the catch-up; false when a step failed.
QCoro::Task<bool> catchUp(Context context, quint64 connection, CatchUp &state)
{
    const ListenerWork::Token token(context->work.data());
    state.failure = nullptr;
    try {
        if (!state.messagesDone) {
            if (!state.startTaken) {
                state.start = co_await context->chat->catchUpStart();
                state.startTaken = true;
            }
            co_await context->chat->syncMessagesFrom(state.start);
            state.messagesDone = true;
        }
        if (!state.matchesDone && stillConnected(context, connection)) {
            co_await context->matches->syncMatchesFrom(state.since);
            state.matchesDone = true;
        }
    } catch (...) {
        state.failure = std::current_exception();
    }
    co_return !state.failure;
}

// Catch-up first, then the resend. A failed catch-up holds back no pending message: the
// resend runs all the same, and the catch-up is tried again on the reconnection schedule.
QCoro::Task<> onConnect(Context context)
{
    const quint64 connection = ++context->connection;
    const QString id = context->socket ? context->socket->id() : QString();
    appLog().debug(logPrefix + QStringLiteral("connected (id=") + id + u')');
    context->service->emitLocal(QString(local::connectedSocket));

    // The catch-up's start is taken now, ahead of every event of this connection: a message
    // that comes live while the storage is read is newer than all that was missed.
    QCoro::Task<std::optional<QDateTime>> catchUpStart = context->chat->catchUpStart();
    const std::shared_ptr<SecureStorage> storage = context->service->storage();
    std::optional<QString> lastSync;
    if (storage)
        lastSync = co_await storage->read(QString::fromLatin1(securekeys::lastSyncDate));
    CatchUp state;
    try {
        state.start = co_await catchUpStart;
        state.startTaken = true;
    } catch (...) {
        // Taken again when the catch-up is tried again.
    }
    if (!stillConnected(context, connection))
        co_return;
    bool caughtUp = true;
    if (lastSync && !lastSync->isEmpty()) {
        const std::optional<QDateTime> since = parseIsoDateTime(*lastSync);
        if (since) {
            state.since = since->toUTC();
            caughtUp = co_await catchUp(context, connection, state);
            if (!stillConnected(context, connection))
                co_return;
        } else {
            appLog().error(logPrefix + QStringLiteral("no catch-up: \"lastSyncDate\" is not an ISO-8601 date: ")
                           + *lastSync);
        }
    }
    co_await resendPending(context, connection);
    if (context->ingest && stillConnected(context, connection))
        context->ingest->connected();
    if (caughtUp)
        co_return;

    const socketio::SocketIoOptions &options = context->socket->options();
    socketio::Backoff backoff(options.reconnectionDelay, options.reconnectionDelayMax, options.randomizationFactor,
                              options.random);
    for (int attempt = 1; attempt <= catchUpRetries; ++attempt) {
        const std::chrono::milliseconds delay = backoff.duration();
        appLog().warning(logPrefix + QStringLiteral("the catch-up failed; trying again in %1 ms").arg(delay.count()));
        co_await QCoro::sleepFor(delay);
        if (!stillConnected(context, connection))
            co_return;
        caughtUp = co_await catchUp(context, connection, state);
        if (caughtUp || !stillConnected(context, connection))
            co_return;
    }
    // Given up for this connection; the next connect tries again.
    std::rethrow_exception(state.failure);
}

void onDisconnect(const Context &context)
{
    // A re-send whose acknowledgement went with the connection goes out again on the next connect.
    if (context->outgoing)
        context->outgoing->connectionLost();
    context->service->emitLocal(QString(local::disconnectedSocket));
    const std::shared_ptr<SecureStorage> storage = context->service->storage();
    if (storage) {
        spawn(writeLastSyncDate(storage, isoDateText(QDateTime::currentDateTimeUtc())),
              QStringLiteral("SocketsService"));
    }
}

} // namespace

QRegularExpression mentionPattern(const QString &username)
{
    // Unicode white space: a no-break or an ideographic space before the at sign counts too.
    return QRegularExpression(QStringLiteral("(^|\\s)@") + QRegularExpression::escape(username)
                                  + QStringLiteral("(\\s|$)"),
                              QRegularExpression::UseUnicodePropertiesOption);
}

void registerSocketListeners(SocketsService &service)
{
    const Context context = RealtimeContext::take(service);
    const std::weak_ptr<RealtimeContext> weak = context;
    socketio::SocketIoClient *socket = context->socket;
    context->ingest = new ChatIngest(weak, chatIngestBounds(), socket);
    context->listenerQueue = new ListenerQueue(weak, listenerQueueBounds(), socket);

    // The socket keeps the context for as long as its listeners live.
    QObject::connect(socket, &socketio::SocketIoClient::connected, socket, [context] {
        if (context->service)
            spawn(onConnect(context), QStringLiteral("SocketsService"));
    });
    QObject::connect(socket, &socketio::SocketIoClient::disconnected, socket, [weak](const QString &) {
        const Context alive = weak.lock();
        if (alive && alive->service)
            onDisconnect(alive);
    });

    if (context->outgoing) {
        QObject::connect(context->outgoing, &OutgoingMessages::answered, socket,
                         [weak](const QString &id, const std::optional<QString> &refusal) {
                             const Context alive = weak.lock();
                             if (alive && alive->chat)
                                 spawn(recordAnswer(alive, id, refusal), QStringLiteral("SocketsService"));
                         });
    }

    listenNow(context, fromServer::chatMessage, onChatMessage);
    listen(context, fromServer::sendedMessage, OnFailure::drop, onSendedMessage);
    listen(context, fromServer::recipientUpdate, OnFailure::drop,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               const RecipientStatusUpdate update = RecipientStatusUpdate::fromJson(requiredObject(args));
               co_await c->chat->updateMessageStatus(update.id, update.status);
           });
    listenNow(context, fromServer::updateAvailability, [](const Context &c, const Args &args) {
        c->service->emitLocal(QString(fromServer::updateAvailability),
                              QJsonObject{{QString(keys::availability), payload(args).value_or(QJsonValue())}});
    });
    listen(context, fromServer::matchUpdated, OnFailure::report,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               const Match match = Match::fromJson(requiredObject(args));
               co_await c->matches->createOrUpdateMatch(toMatchCompanion(match));
           });
    listenNow(context, fromServer::playerLeftMatch, [](const Context &c, const Args &args) {
        c->service->emitLocal(QString(fromServer::playerLeftMatch),
                              QJsonObject{{QString(keys::resp), payload(args).value_or(QJsonValue())}});
    });
    listen(context, fromServer::newPlayerToMatch, OnFailure::drop,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               const QJsonObject data = requiredObject(args);
               co_await c->matches->joinMatch(requiredText(data, keys::match), requiredText(data, keys::user));
           });
    listenNow(context, fromServer::matchInvitation, [](const Context &c, const Args &args) {
        const SocketData data = objectOrNone(args);
        c->service->emitLocal(QString(fromServer::matchInvitation), data);
        if (!data)
            throw RealtimeError("match:invitation without an invitation");
        const MatchInvitation invitation = MatchInvitation::fromJson(*data);
        notifyDesktop(QStringLiteral("an invitation"), [invitation](LocalNotificationsService &service) {
            return service.displayInvitation(invitation);
        });
    });
    listen(context, fromServer::matchReady, OnFailure::report, [](const Context &c, const Args &args) -> QCoro::Task<> {
        const MatchReadyPayload ready = MatchReadyPayload::fromJson(requiredObject(args));
        notifyDesktop(QStringLiteral("a match start"),
                      [ready](LocalNotificationsService &service) { return service.displayMatchReady(ready); });
        co_await c->matches->updateMatchStatus(ready.match, MatchStatus::running);
    });
    listen(context, fromServer::matchCancelled, OnFailure::drop,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               co_await c->matches->updateMatchStatus(requiredTextPayload(args), MatchStatus::cancelled);
           });
    listen(context, fromServer::playerRemoved, OnFailure::report, onPlayerRemoved);
    listenNow(context, fromServer::newRequestConnection, [](const Context &c, const Args &args) {
        const SocketData data = objectOrNone(args);
        c->service->emitLocal(QString(fromServer::newRequestConnection), data);
        if (!data)
            throw RealtimeError("user:new_request_connection without a request");
        const ConnectionRequest request = ConnectionRequest::fromJson(*data);
        if (!isMe(c, request.sender)) {
            notifyDesktop(QStringLiteral("a connection request"),
                          [request](LocalNotificationsService &service) { return service.requestConnection(request); });
        }
    });
    listen(context, fromServer::requestAccepted, OnFailure::drop,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               const SocketData data = objectOrNone(args);
               c->service->emitLocal(QString(fromServer::requestAccepted), data);
               if (!data)
                   throw RealtimeError("user:request_accepted without a connection");
               const AcceptedConnection accepted = AcceptedConnection::fromJson(*data);
               if (isMe(c, accepted.request.sender)) {
                   notifyDesktop(QStringLiteral("an accepted request"),
                                 [accepted](LocalNotificationsService &service) -> QCoro::Task<> {
                                     co_await service.showRequestAcceptedNotification(accepted);
                                 });
                   co_return;
               }
               co_await c->notifications->deleteRequestNotifications(accepted.request.sender);
           });
    listenNow(context, fromServer::removedPartner,
              [](const Context &c, const Args &) { c->service->emitLocal(QString(fromServer::removedPartner)); });
    listen(context, fromServer::connectionRejected, OnFailure::drop,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               const SocketData data = objectOrNone(args);
               c->service->emitLocal(QString(fromServer::connectionRejected), data);
               if (!data)
                   throw RealtimeError("user:connection_rejected without a request");
               const ConnectionRequest request = ConnectionRequest::fromJson(*data);
               if (!isMe(c, request.sender))
                   co_await c->notifications->deleteRequestNotifications(request.sender);
           });
    listenNow(context, fromServer::connectionCanceled, [](const Context &c, const Args &args) {
        c->service->emitLocal(QString(fromServer::connectionCanceled), objectOrNone(args));
    });
    listen(context, fromServer::readNotification, OnFailure::drop,
           [](const Context &c, const Args &) -> QCoro::Task<> { co_await c->notifications->markAllAsRead(); });
    listen(context, fromServer::notificationDeleted, OnFailure::drop,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               co_await c->notifications->deleteNotification(requiredTextPayload(args));
           });
    listen(context, fromServer::standardNotification, OnFailure::drop,
           [](const Context &c, const Args &args) -> QCoro::Task<> {
               const UserNotification notification = UserNotification::fromJson(requiredObject(args));
               co_await c->notifications->createNotification(toNotificationCompanion(notification));
           });
    for (const QLatin1StringView name : fromServer::callEvents) {
        listenNow(context, name, [event = QString(name)](const Context &c, const Args &args) {
            c->service->emitLocal(event, objectOrNone(args));
        });
    }
}
