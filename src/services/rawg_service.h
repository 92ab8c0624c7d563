#pragma once

#include "services/rest_client.h"
#include "services/rawg_game.h"

#include <QList>
#include <QString>

inline constexpr auto rawgApiHost = "https://api.rawg.io";
inline constexpr auto rawgMediaHost = "https://media.rawg.io";

// The hosts the configuration names (RAWG_API_URL, RAWG_MEDIA_URL), or the public ones when it
// names none or no configuration is loaded.
QString configuredRawgApiHost();
QString configuredRawgMediaHost();

// The URL of the 600 x 400 crop of a RAWG image on the media host: only the
// last two path segments of `url` survive. Empty gives empty; fewer than three
// "/"-separated parts come back unchanged.
QString cropRawgImageUrl(const QString &url, const QString &mediaHost = configuredRawgMediaHost());

// Game search in the RAWG database, six games at a time. Holds nothing but its
// plain client and the two hosts (the configured ones by default; tests point them elsewhere).
class RawgService
{
public:
    explicit RawgService(QString apiHost = configuredRawgApiHost(), QString mediaHost = configuredRawgMediaHost());

    // RAWG_API_KEY of the configuration, read at each use.
    static QString apiKey();

    // GET /api/games?key&search&platforms&page_size=6; platforms is one RAWG
    // platform id as decimal text. Style: log and pass.
    QCoro::Task<QList<RawgGame>> searchGame(QString search, QString platforms) const;
    // GET /api/games?key&platforms&page_size=6&tags=online, read as a whole page.
    // Style: log and pass (error level).
    QCoro::Task<QList<RawgGame>> getPlatformGames(QString platforms) const;

private:
    ServiceClients m_clients; // no storage: no call sends the token
    QString m_apiHost;
    QString m_mediaHost;
};
