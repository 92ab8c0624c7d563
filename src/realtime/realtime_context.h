#pragma once

#include "realtime/listener_work.h"
#include "realtime/outgoing_messages.h"
#include "services/sockets_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class ChatIngest;
class ListenerQueue;
class ChatRepository;
class MatchRepository;
class NotificationRepository;
class LocalNotificationsService;

// Failures of the realtime layer: command data or event payloads it cannot read.
class RealtimeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the handlers and listeners of one start share: the service, the socket of that
// start, the repositories and the socket's outgoing messages. Handlers that outlive the
// start find the service or the socket gone and give up.
struct RealtimeContext {
    QPointer<SocketsService> service;
    QPointer<socketio::SocketIoClient> socket;
    ChatRepository *chat = nullptr;
    MatchRepository *matches = nullptr;
    NotificationRepository *notifications = nullptr;
    // Goes with the socket.
    QPointer<OutgoingMessages> outgoing;
    // The service's work under way, which sign-out waits for.
    QPointer<ListenerWork> work;
    // Goes with the socket: the "chat:message" events read and not yet stored.
    QPointer<ChatIngest> ingest;
    // Goes with the socket: the other listeners' events waiting for the store.
    QPointer<ListenerQueue> listenerQueue;
    // Counts the socket's connects, so a connect handler that resumes after the next
    // disconnect knows its connection is gone.
    quint64 connection = 0;

    // Takes the service's socket and the repositories of the hub (created on first use).
    static std::shared_ptr<RealtimeContext> take(SocketsService &service);

    // This start is the service's live one: not stopped, and no newer start since.
    bool isCurrent() const { return service && socket && service->socket() == socket; }

    // Emits to the server over this start's socket; dropped with a warning once it is gone.
    void emitToServer(const QString &event, const QJsonArray &args = {},
                      std::function<void(const QJsonArray &)> ack = {}) const;
};

// Desktop notifications are started and never awaited; without a registered service
// they are skipped with a warning, so the store writes never depend on them.
void notifyDesktop(const QString &what, const std::function<QCoro::Task<>(LocalNotificationsService &)> &show);

// Reading command data and event payloads. Every failure is a RealtimeError naming the key.
namespace realtimedata {

// The value of a key of the data, none when the data or the key is none or null.
std::optional<QJsonValue> value(const SocketData &data, const QString &key);
// As above, but the value must be text.
std::optional<QString> optionalText(const SocketData &data, const QString &key);
// Required text is an id or a date: an unpaired surrogate fails it.
QString requiredText(const SocketData &data, const QString &key);
// The one argument as an arg list: [] for none, [value] otherwise.
QJsonArray argument(const std::optional<QJsonValue> &value);

// The first argument of an event, none when absent or null.
std::optional<QJsonValue> payload(const QJsonArray &args);
// The payload as a JSON object or none; any other kind fails.
SocketData objectOrNone(const QJsonArray &args);
QJsonObject requiredObject(const QJsonArray &args);
QString requiredTextPayload(const QJsonArray &args);

} // namespace realtimedata
