/*
 * Queries RAWG's games endpoint and points the image of each game at a cropped version on the
 * media host. Both queries share the key lookup, page size and cropping, but differ in how much of
 * the reply they read. The hosts are fixed when the service is constructed, while the key is
 * looked up for each request.
 */
#include "services/rawg_service.h"

#include "models/json_read.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "services/rawg_games_page.h"
#include "services/rest_call.h"
#include "services/rest_url.h"

namespace {

constexpr auto pageSize = "6";

void cropImages(QList<RawgGame> &games, const QString &mediaHost)
{
    for (RawgGame &game : games) {
        if (game.backgroundImage)
            game.backgroundImage = cropRawgImageUrl(*game.backgroundImage, mediaHost);
    }
}

// Read at each call: a missing key fails the call in its own style.
resturl::QueryItems keyQuery()
{
    return {{QStringLiteral("key"), RawgService::apiKey()}};
}

// A configured value counts only if something remains after trimming: "/" shrinks to nothing and
// gives the fallback, just like a missing key.
QString configuredHost(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    if (AppConfig::isLoaded() && AppConfig::contains(name)) {
        QString host = AppConfig::value(name).trimmed();
        // Request paths and the crop path begin with a slash, so one left here would be doubled.
        while (host.endsWith(u'/'))
            host.chop(1);
        if (!host.isEmpty())
            return host;
    }
    return QString::fromLatin1(fallback);
}

} // namespace

QString configuredRawgApiHost()
{
    return configuredHost(configkeys::rawgApiUrl, rawgApiHost);
}

QString configuredRawgMediaHost()
{
    return configuredHost(configkeys::rawgMediaUrl, rawgMediaHost);
}

QString cropRawgImageUrl(const QString &url, const QString &mediaHost)
{
    if (url.isEmpty())
        return QString();
    const QStringList parts = url.split(u'/');
    const qsizetype n = parts.size();
    if (n < 3)
        return url;
    // The kind is the third part from the end. For "media/screenshots/1ab/x.jpg" n is 4 and
    // parts[1] is "screenshots", giving the host plus "/media/crop/600/400/screenshots/1ab/x.jpg".
    // Any other kind is filed under "games".
    const QString kind = parts[n - 3] == u"screenshots" ? QStringLiteral("screenshots") : QStringLiteral("games");
    return mediaHost + QStringLiteral("/media/crop/600/400/") + kind + u'/' + parts[n - 2] + u'/' + parts[n - 1];
}

RawgService::RawgService(QString apiHost, QString mediaHost)
    : m_clients{nullptr, createPlainHttpClient()}
    , m_apiHost(std::move(apiHost))
    , m_mediaHost(std::move(mediaHost))
{
}

QString RawgService::apiKey()
{
    return AppConfig::value(QString::fromLatin1(configkeys::rawgApiKey));
}

QCoro::Task<QList<RawgGame>> RawgService::searchGame(QString search, QString platforms) const
{
    rest::Call call("GET", QStringLiteral("/api/games"));
    call.base = m_apiHost;
    call.auth = rest::Auth::none;
    // The function itself is stored, not its result; buildRequest runs it while the request is
    // being made and puts the key first.
    call.leadingQuery = keyQuery;
    call.query = {{QStringLiteral("search"), search},
                  {QStringLiteral("platforms"), platforms},
                  {QStringLiteral("page_size"), QLatin1String(pageSize)}};
    // The host is copied into the reader, which runs once the reply is in, so it doesn't depend on
    // this service still existing.
    const rest::Reader<QList<RawgGame>> read = [mediaHost = m_mediaHost](const QJsonValue &data) {
        const QJsonObject reply = rest::expectObject(data);
        // An empty list needs nothing else of the reply.
        QList<RawgGame> games;
        if (!readArray(reply, "results").isEmpty())
            games = readModelList<RawgGame>(reply, "results");
        cropImages(games, mediaHost);
        return games;
    };
    return rest::call<QList<RawgGame>>(
        m_clients, std::move(call), read,
        rest::style::logAndPass<QList<RawgGame>>(QStringLiteral("Error in RawgService.searchGame: ")));
}

QCoro::Task<QList<RawgGame>> RawgService::getPlatformGames(QString platforms) const
{
    rest::Call call("GET", QStringLiteral("/api/games"));
    call.base = m_apiHost;
    call.auth = rest::Auth::none;
    call.leadingQuery = keyQuery;
    call.query = {{QStringLiteral("platforms"), platforms},
                  {QStringLiteral("page_size"), QLatin1String(pageSize)},
                  {QStringLiteral("tags"), QStringLiteral("online")}};
    const rest::Reader<QList<RawgGame>> read = [mediaHost = m_mediaHost](const QJsonValue &data) {
        // Unlike searchGame, this reads the page's other fields too, even when results is empty,
        // although only the games are returned.
        RawgGamesPage page = RawgGamesPage::fromJson(rest::expectObject(data));
        cropImages(page.results, mediaHost);
        return page.results;
    };
    return rest::call<QList<RawgGame>>(
        m_clients, std::move(call), read,
        rest::style::logAndPass<QList<RawgGame>>(QStringLiteral("RawgService: reading platform games failed: "),
                                                 AppLogger::Level::error));
}
