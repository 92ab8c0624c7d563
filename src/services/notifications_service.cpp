#include "services/notifications_service.h"

#include "services/rest_url.h"

NotificationsService::NotificationsService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<QList<UserNotification>> NotificationsService::getNotifications(std::optional<QString> cursor) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    resturl::QueryItems query;
    if (cursor)
        query.emplaceBack(QStringLiteral("from"), *cursor);
    const HttpResponse response = co_await clients.client.send(
        rest::authorized("GET", resturl::withQuery(apiUrl() + QStringLiteral("/notifications"), query), bearer));
    co_return rest::readModels<UserNotification>(response.data);
}
