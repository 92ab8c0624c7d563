/*
 * Fetches backend games, one by its id or several in one request. Both methods hand a call, a
 * reader and a failure style to rest::call() and return its task; they differ in how a failure
 * reaches the caller.
 */
#include "services/games_service.h"

#include "services/rest_call.h"
#include "services/rest_url.h"

#include <QJsonArray>

GamesService::GamesService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<Game> GamesService::getGameById(QString id) const
{
    // The line is written when there is reply data to read, not when the request goes out.
    const rest::Reader<Game> read = [](const QJsonValue &data) {
        rest::consoleLine(QStringLiteral("Getting game info"));
        return rest::readModel<Game>(data);
    };
    // The id is part of the path and is encoded, so that a reserved character in it cannot change
    // the route.
    return rest::call<Game>(
        m_clients, rest::Call("GET", QStringLiteral("/games/id/") + resturl::encodeSegment(id)), read,
        rest::style::thrownMap<Game>(rest::errorAnswer(), QStringLiteral("GamesService: reading a game failed: ")));
}

QCoro::Task<QList<Game>> GamesService::getGamesByIds(QStringList ids) const
{
    rest::Call call("POST", QStringLiteral("/games/get-by-ids"),
                    QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
    call.auth = rest::Auth::none;
    return rest::call<QList<Game>>(m_clients, std::move(call), rest::readModels<Game>,
                                   rest::style::pass<QList<Game>>());
}
