#pragma once

#include "models/game.h"
#include "services/rest_client.h"

#include <QStringList>

// Backend games by id.
class GamesService
{
public:
    // The storage defaults to the one registered in serviceLocator().
    explicit GamesService(std::shared_ptr<SecureStorage> storage = secureStorage());

    // GET /games/id/<id>. Style: thrown map {"error": true, "message": "NETWORK_ERROR"}.
    QCoro::Task<Game> getGameById(QString id) const;
    // POST /games/get-by-ids {"ids"}, no token. Style: pass.
    QCoro::Task<QList<Game>> getGamesByIds(QStringList ids) const;

private:
    ServiceClients m_clients;
};
