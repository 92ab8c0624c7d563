#pragma once

#include "database/app_database.h"
#include "database/tables/game_table.h"
#include "repositories/repository_environment.h"
#include "services/games_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

// The backend's games, cached in the game table. A stored game never goes stale.
class GameRepository
{
public:
    // service: used by the batch read; null builds one over the environment's store.
    GameRepository(AppDatabase &database, std::shared_ptr<GamesService> service, RepositoryEnvironment environment);

    // The stored game, or the backend's, stored first; fails when it cannot be had.
    QCoro::Task<GameData> getGameById(QString id);
    QCoro::Task<qint64> createOrUpdateGame(GameCompanion companion);
    // Stored rows; the missing ones fetched in one call and stored in one transaction.
    QCoro::Task<QList<GameData>> getGamesByIds(QStringList ids);
    QCoro::Task<qint64> deleteAll();

private:
    AppDatabase *m_database;
    std::shared_ptr<GamesService> m_service;
    RepositoryEnvironment m_environment;
};
