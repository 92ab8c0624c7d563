#pragma once

#include "database/app_database.h"
#include "database/tables/match_table.h"
#include "models/enums.h"
#include "platform/alive_check.h"
#include "repositories/game_repository.h"
#include "repositories/match_with_game.h"
#include "repositories/repository_environment.h"
#include "repositories/user_repository.h"
#include "repositories/watch_stream.h"
#include "services/match_requests.h"
#include "services/match_service.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// The match table, filled from the backend's match endpoints and the socket events,
// served as single rows (fresh for 30 minutes), joined with their games and as live lists.
class MatchRepository
{
public:
    // service: for the list fetch and the catch-up; null builds one.
    MatchRepository(AppDatabase &database, RepositoryEnvironment environment,
                    std::shared_ptr<MatchService> service = nullptr);
    ~MatchRepository();
    MatchRepository(const MatchRepository &) = delete;
    MatchRepository &operator=(const MatchRepository &) = delete;

    // The stored row while at most 30 whole minutes old, else fetched with its creator
    // and game. A failed refresh fails the read.
    QCoro::Task<MatchData> getMatchById(QString id);
    QCoro::Task<qint64> createOrUpdateMatch(MatchCompanion companion);
    // The stored pair whatever its age; fetched (with its game) when missing.
    QCoro::Task<MatchWithGame> getMatchWithGame(QString id);
    // getMatchWithGame first (its failure ends the stream), then the pair after every
    // change of match or game; a missing pair is an error event and the stream goes on.
    WatchStream watchMatchWithGame(QString id, StreamListener<MatchWithGame> listener);
    // The signed-in player's matches by the query's filter, newest date first, at most
    // the query's limit. Without a stored "userId" the stream fails with "No user Id".
    WatchStream watchMatches(MatchesQuery query, StreamListener<QList<MatchWithGame>> listener);
    // Stores the backend's page of the query's list and gives it back, so that the caller can
    // tell the list's end (a page shorter than the limit) and where the next page starts.
    QCoro::Task<QList<Match>> fetchMatches(MatchesQuery query);
    // Makes sure of the creators and games, then stores every match in one transaction.
    QCoro::Task<> saveMatches(QList<MatchCompanion> companions);
    // Adds the user to the joined list (once: a user already there is not added again).
    QCoro::Task<qint64> joinMatch(QString matchId, QString userId);
    QCoro::Task<qint64> deleteMatch(QString matchId);
    QCoro::Task<qint64> updateMatchStatus(QString matchId, MatchStatus status);
    QCoro::Task<> syncMatchesFrom(QDateTime date);
    QCoro::Task<qint64> deleteAll();

    // At most 30 whole minutes old (a time in the future counts as fresh).
    static bool isFresh(const QDateTime &lastUpdated, const QDateTime &now);

private:
    QCoro::Task<MatchData> refreshMatch(QString id);
    QCoro::Task<> storeMatches(QList<MatchCompanion> companions);
    QCoro::Task<qint64> addPlayer(QString matchId, QString userId);
    QCoro::Task<> startMatchWithGame(QString id, std::weak_ptr<WatchStream::State> state,
                                     StreamListener<MatchWithGame> listener);
    QCoro::Task<> startMatches(MatchesQuery query, std::weak_ptr<WatchStream::State> state,
                               StreamListener<QList<MatchWithGame>> listener);

    AppDatabase *m_database;
    RepositoryEnvironment m_environment;
    std::shared_ptr<MatchService> m_service;
    GameRepository m_games;
    UserRepository m_users;
    Lifetime m_lifetime;
};
