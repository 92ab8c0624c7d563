/*
 * Fetches notifications with a single GET, leaving both paging and the handling of failures to the
 * caller.
 */
#include "services/notifications_service.h"

#include "services/rest_call.h"
#include "services/rest_url.h"

NotificationsService::NotificationsService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<QList<UserNotification>> NotificationsService::getNotifications(std::optional<QString> cursor) const
{
    rest::Call call("GET", QStringLiteral("/notifications"));
    // The cursor travels as "from" here, not as "cursor"; without one the request has no query.
    if (cursor)
        call.query.emplaceBack(QStringLiteral("from"), *cursor);
    return rest::call<QList<UserNotification>>(m_clients, std::move(call), rest::readModels<UserNotification>,
                                               rest::style::pass<QList<UserNotification>>());
}
