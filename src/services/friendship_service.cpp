#include "services/friendship_service.h"

#include "services/rest_url.h"

#include <QJsonArray>

namespace {

void logFailure(const QString &operation)
{
    rest::consoleFailure(QStringLiteral("FriendshipService: ") + operation + QStringLiteral(" failed: ")
                         + failureText(std::current_exception()));
}

} // namespace

FriendshipService::FriendshipService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<Friendship> FriendshipService::getFriendshipWithUser(QString userId) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const HttpResponse response = co_await clients.client.send(rest::authorized(
            "GET", friendshipBaseUrl() + QStringLiteral("/with?user=") + resturl::encodeQueryValue(userId), bearer));
        co_return rest::readModel<Friendship>(response.data);
    } catch (...) {
        throw ServiceFailure(failureText(std::current_exception()), std::current_exception());
    }
}

QCoro::Task<QList<Friendship>> FriendshipService::getFriendships(int page) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const resturl::QueryItems query{{QStringLiteral("page"), QString::number(page)}};
        const QString url = resturl::withQuery(friendshipBaseUrl() + QStringLiteral("/all"), query);
        const HttpResponse response = co_await clients.client.send(rest::authorized("GET", url, bearer));
        co_return rest::readModels<Friendship>(response.data);
    } catch (...) {
        logFailure(QStringLiteral("reading friendships"));
        throw;
    }
}

QCoro::Task<Friendship> FriendshipService::getFriendshipById(QString id) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const HttpResponse response = co_await clients.client.send(rest::authorized(
            "GET", friendshipBaseUrl() + QStringLiteral("/get?id=") + resturl::encodeQueryValue(id), bearer));
        co_return rest::readModel<Friendship>(response.data);
    } catch (...) {
        logFailure(QStringLiteral("reading a friendship"));
        throw;
    }
}

QCoro::Task<QList<Friendship>> FriendshipService::getFriendshipsByIds(QStringList ids) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request =
            rest::authorized("POST", friendshipBaseUrl() + QStringLiteral("/friendships-by-ids"), bearer);
        request.json = QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
        const HttpResponse response = co_await clients.client.send(request);
        co_return rest::readModels<Friendship>(response.data);
    } catch (...) {
        logFailure(QStringLiteral("reading friendships by id"));
        throw;
    }
}
