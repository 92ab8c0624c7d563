/*
 * Collects what one start of the service works with, and turns loosely typed JSON into checked
 * values. A context holds guarded pointers to the service and socket, so later users must test
 * them again, as emitToServer does. The readers build on each other: value() folds a missing key
 * and a null into none, optionalText() adds the type check, and requiredText() adds presence and
 * valid Unicode. payload() plays the same base part for event arguments. Unreadable data ends in a
 * RealtimeError, while a missing socket in emitToServer or a missing notification service only
 * logs a warning.
 */
#include "realtime/realtime_context.h"

#include "platform/app_log.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "repositories/repository_hub.h"
#include "services/local_notifications_service.h"

std::shared_ptr<RealtimeContext> RealtimeContext::take(SocketsService &service)
{
    auto context = std::make_shared<RealtimeContext>();
    context->service = &service;
    context->socket = service.socket();
    // Checked before the socket is dereferenced for its outgoing messages below.
    if (!context->socket)
        throw RealtimeError("SocketsService: no socket to register on");
    context->outgoing = &OutgoingMessages::of(*context->socket);
    context->work = &ListenerWork::of(service);
    RepositoryHub &hub = RepositoryHub::instance();
    context->chat = &hub.chatRepository();
    context->matches = &hub.matchRepository();
    context->notifications = &hub.notificationRepository();
    return context;
}

void RealtimeContext::emitToServer(const QString &event, const QJsonArray &args,
                                   std::function<void(const QJsonArray &)> ack) const
{
    // A dropped event also drops its ack uncalled, so work that hangs on the server's answer does
    // not happen.
    if (!socket) {
        appLog().warning(QStringLiteral("SocketsService: no socket for \"") + event + QStringLiteral("\", dropped."));
        return;
    }
    socket->emitEvent(event, args, std::move(ack));
}

void notifyDesktop(const QString &what, const std::function<QCoro::Task<>(LocalNotificationsService &)> &show)
{
    if (!serviceLocator().isRegistered<LocalNotificationsService>()) {
        appLog().warning(QStringLiteral("SocketsService: no desktop notifications for ") + what);
        return;
    }
    std::shared_ptr<LocalNotificationsService> notifications = localNotificationsService();
    // The task keeps the service alive until it ends.
    auto run = [](std::shared_ptr<LocalNotificationsService> service,
                  std::function<QCoro::Task<>(LocalNotificationsService &)> task) -> QCoro::Task<> {
        co_await task(*service);
    };
    // The function is copied into the coroutine's own parameter, because the caller's object may
    // be gone before the task resumes. The lambda captures nothing for the same reason: a
    // coroutine frame keeps parameters, not captures.
    spawn(run(std::move(notifications), show), QStringLiteral("LocalNotificationsService"));
}

namespace realtimedata {

std::optional<QJsonValue> value(const SocketData &data, const QString &key)
{
    if (!data)
        return std::nullopt;
    const QJsonValue found = data->value(key);
    // Both {} and {"room": null} give none for "room".
    if (found.isUndefined() || found.isNull())
        return std::nullopt;
    return found;
}

std::optional<QString> optionalText(const SocketData &data, const QString &key)
{
    const std::optional<QJsonValue> found = value(data, key);
    if (!found)
        return std::nullopt;
    // Tested explicitly, since toString() would turn a number such as 5 into an empty string
    // instead of failing.
    if (!found->isString())
        throw RealtimeError(QStringLiteral("\"%1\" is not text").arg(key).toStdString());
    return found->toString();
}

QString requiredText(const SocketData &data, const QString &key)
{
    const std::optional<QString> text = optionalText(data, key);
    if (!text)
        throw RealtimeError(QStringLiteral("\"%1\" is missing").arg(key).toStdString());
    // Ids, all of them: two that differ only in an unpaired surrogate would be stored as one.
    if (!QStringView(*text).isValidUtf16())
        throw RealtimeError(QStringLiteral("\"%1\" is no valid Unicode text").arg(key).toStdString());
    return *text;
}

QJsonArray argument(const std::optional<QJsonValue> &value)
{
    // A value that is itself an array stays one argument: [1,2] becomes [[1,2]].
    return value ? QJsonArray{*value} : QJsonArray{};
}

std::optional<QJsonValue> payload(const QJsonArray &args)
{
    // The emptiness test must come first, as first() needs an element. Further arguments are
    // ignored.
    if (args.isEmpty() || args.first().isNull() || args.first().isUndefined())
        return std::nullopt;
    return args.first();
}

SocketData objectOrNone(const QJsonArray &args)
{
    const std::optional<QJsonValue> found = payload(args);
    if (!found)
        return std::nullopt;
    if (!found->isObject())
        throw RealtimeError("the payload is not a JSON object");
    return found->toObject();
}

QJsonObject requiredObject(const QJsonArray &args)
{
    const SocketData object = objectOrNone(args);
    if (!object)
        throw RealtimeError("the payload is missing");
    return *object;
}

QString requiredTextPayload(const QJsonArray &args)
{
    const std::optional<QJsonValue> found = payload(args);
    if (!found || !found->isString())
        throw RealtimeError("the payload is not text");
    const QString text = found->toString();
    if (!QStringView(text).isValidUtf16())
        throw RealtimeError("the payload is no valid Unicode text");
    return text;
}

} // namespace realtimedata
