#include "services/games_service.h"

#include "services/rest_url.h"

#include <QJsonArray>

GamesService::GamesService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<Game> GamesService::getGameById(QString id) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const HttpResponse response = co_await clients.client.send(
            rest::authorized("GET", apiUrl() + QStringLiteral("/games/id/") + resturl::encodeSegment(id), bearer));
        rest::consoleLine(QStringLiteral("Getting game info"));
        co_return rest::readModel<Game>(response.data);
    } catch (...) {
        rest::consoleFailure(QStringLiteral("GamesService: reading a game failed: ") + failureText(std::current_exception()));
        throw ErrorMapError(rest::errorAnswer());
    }
}

QCoro::Task<QList<Game>> GamesService::getGamesByIds(QStringList ids) const
{
    const ServiceClients clients = m_clients;
    HttpRequest request = rest::request("POST", apiUrl() + QStringLiteral("/games/get-by-ids"));
    request.json = QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    const HttpResponse response = co_await clients.client.send(request);
    co_return rest::readModels<Game>(response.data);
}
