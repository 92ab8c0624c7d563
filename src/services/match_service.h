#pragma once

#include "models/enums.h"
#include "models/game_summary.h"
#include "models/game_with_match_count.h"
#include "models/match.h"
#include "models/platform_with_games.h"
#include "services/match_requests.h"
#include "services/rest_client.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// What the background platform-games fetch is handed: it reads neither the
// secure store nor the configuration itself.
struct PlatformGamesMessage {
    int platformId = 0;
    int page = 1;
    int limit = 9;
    std::optional<QString> token;
    QString baseUrl;

    // {"platformId", "page", "limit", "token" (or null), "baseUrl"}.
    QJsonObject toJson() const;
};

// The backend's /match endpoints.
class MatchService
{
public:
    // The storage defaults to the one registered in serviceLocator().
    explicit MatchService(std::shared_ptr<SecureStorage> storage = secureStorage());

    // GET /match/<path>; the decoded body. Style: network answer (never fails).
    QCoro::Task<QJsonValue> getMatchPath(QString path) const;
    // GET /match/latest-games/<RAWG platform id>. Fails with ErrorMapError
    // holding the network answer, so a caller never reads that map as the list.
    QCoro::Task<QList<GameSummary>> getLatestGames(int platformId) const;
    // GET /match/info/<id>, no token. Style: pass.
    QCoro::Task<Match> getMatchInfo(QString id) const;
    // GET /match/sync-from?date=<ISO-8601>. Style: pass.
    QCoro::Task<QList<Match>> syncMatchesFrom(QDateTime date) const;
    // POST /match/create with the caller's map. Style: answer map (never fails).
    QCoro::Task<QJsonObject> createMatch(QJsonObject body) const;
    // GET /match/netbird-key/<id>: the setup key, or none on any failure.
    QCoro::Task<std::optional<QString>> getNetbirdKey(QString matchId) const;
    // GET /match/by-platform-and-game/<RAWG platform id>/<game>?skip=, no token. Style: pass.
    QCoro::Task<QList<Match>> getMatchesByPlatformAndGame(QString game, PlatformId platform, int skip) const;
    // GET /match/player-matches?<query>. Style: log and pass.
    QCoro::Task<QList<Match>> getMatches(MatchesQuery query) const;
    // One page of a platform's games, fetched on a one-off worker thread with
    // its own bare client. Style: wrap (ServiceFailure with the failure's text).
    QCoro::Task<QList<GameWithMatchCount>> getPlatformGames(int page, int platformId) const;
    // GET /match/player-games-platforms. Style: pass.
    QCoro::Task<QList<PlatformWithGames>> getPlayerGamesPlatforms() const;
    // DELETE /match/cancell/<id>; the decoded body. Style: pass.
    QCoro::Task<QJsonValue> cancelMatch(QString id) const;
    // POST /match/join-live-room; the room token. Style: log and pass (error level).
    QCoro::Task<QString> joinLiveRoom(JoinLiveRoomRequest request) const;
    // PATCH /match/update/<id>. Style: pass.
    QCoro::Task<Match> updateMatch(QString id, UpdateMatchRequest request) const;
    // PATCH /match/join/<id>, no body; the decoded body. Style: pass.
    QCoro::Task<QJsonValue> joinMatch(QString id) const;
    // PATCH /match/block and /match/unblock. Style: log and pass (error level).
    QCoro::Task<Match> blockUser(MatchUserBody body) const;
    QCoro::Task<Match> unblockUser(MatchUserBody body) const;

    // The fetch itself: GET baseUrl/match/platform?platform&skip&limit with the
    // handed token, on whatever thread runs it.
    static QCoro::Task<QList<GameWithMatchCount>> fetchPlatformGames(PlatformGamesMessage message);
    // Runs fetchPlatformGames on a new thread; the future ends with its result or failure.
    static QFuture<QList<GameWithMatchCount>> fetchPlatformGamesInBackground(PlatformGamesMessage message);

private:
    QCoro::Task<Match> sendMatchUser(QByteArray path, MatchUserBody body) const;

    ServiceClients m_clients;
};
