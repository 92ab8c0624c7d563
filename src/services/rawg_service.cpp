#include "services/rawg_service.h"

#include "models/json_read.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "services/rawg_games_page.h"
#include "services/rest_client.h"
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

} // namespace

QString cropRawgImageUrl(const QString &url, const QString &mediaHost)
{
    if (url.isEmpty())
        return QString();
    const QStringList parts = url.split(u'/');
    const qsizetype n = parts.size();
    if (n < 3)
        return url;
    const QString kind = parts[n - 3] == u"screenshots" ? QStringLiteral("screenshots") : QStringLiteral("games");
    return mediaHost + QStringLiteral("/media/crop/600/400/") + kind + u'/' + parts[n - 2] + u'/' + parts[n - 1];
}

RawgService::RawgService(QString apiHost, QString mediaHost)
    : m_client(createPlainHttpClient())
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
    const HttpClient client = m_client;
    const QString apiHost = m_apiHost;
    const QString mediaHost = m_mediaHost;
    try {
        const resturl::QueryItems query{{QStringLiteral("key"), apiKey()},
                                        {QStringLiteral("search"), search},
                                        {QStringLiteral("platforms"), platforms},
                                        {QStringLiteral("page_size"), QLatin1String(pageSize)}};
        const QString url = resturl::withQuery(apiHost + QStringLiteral("/api/games"), query);
        const HttpResponse response = co_await client.send(rest::request("GET", url));
        const QJsonObject reply = rest::expectObject(response.data);
        // An empty list needs nothing else of the reply.
        QList<RawgGame> games;
        if (!readArray(reply, "results").isEmpty())
            games = readModelList<RawgGame>(reply, "results");
        cropImages(games, mediaHost);
        co_return games;
    } catch (...) {
        rest::consoleFailure(QStringLiteral("Error in RawgService.searchGame: ") + failureText(std::current_exception()));
        throw;
    }
}

QCoro::Task<QList<RawgGame>> RawgService::getPlatformGames(QString platforms) const
{
    const HttpClient client = m_client;
    const QString apiHost = m_apiHost;
    const QString mediaHost = m_mediaHost;
    try {
        const resturl::QueryItems query{{QStringLiteral("key"), apiKey()},
                                        {QStringLiteral("platforms"), platforms},
                                        {QStringLiteral("page_size"), QLatin1String(pageSize)},
                                        {QStringLiteral("tags"), QStringLiteral("online")}};
        const QString url = resturl::withQuery(apiHost + QStringLiteral("/api/games"), query);
        const HttpResponse response = co_await client.send(rest::request("GET", url));
        RawgGamesPage page = RawgGamesPage::fromJson(rest::expectObject(response.data));
        cropImages(page.results, mediaHost);
        co_return page.results;
    } catch (...) {
        appLog().error(QStringLiteral("RawgService: reading platform games failed: "), std::current_exception());
        throw;
    }
}
