#include "services/match_service.h"

#include "models/iso_date.h"
#include "models/model_error.h"
#include "platform/app_log.h"
#include "services/rest_url.h"

#include <QEventLoop>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>

namespace {

QString matchUrl(const QString &path)
{
    return apiUrl() + QStringLiteral("/match/") + path;
}

QCoro::Task<> runFetch(PlatformGamesMessage message, std::shared_ptr<QPromise<QList<GameWithMatchCount>>> promise,
                       bool &done, QEventLoop &loop)
{
    try {
        promise->addResult(co_await MatchService::fetchPlatformGames(std::move(message)));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
    done = true;
    loop.quit();
}

} // namespace

QJsonObject PlatformGamesMessage::toJson() const
{
    return QJsonObject{{QStringLiteral("platformId"), platformId},
                       {QStringLiteral("page"), page},
                       {QStringLiteral("limit"), limit},
                       {QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("baseUrl"), baseUrl}};
}

MatchService::MatchService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<QJsonValue> MatchService::getMatchPath(QString path) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const HttpResponse response = co_await clients.client.send(rest::authorized("GET", matchUrl(path), bearer));
        co_return response.data;
    } catch (...) {
        appLog().warning(QStringLiteral("MatchService: request failed: ") + failureText(std::current_exception()));
        co_return rest::networkAnswer();
    }
}

QCoro::Task<QList<GameSummary>> MatchService::getLatestGames(int platformId) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const HttpResponse response = co_await clients.client.send(
            rest::authorized("GET", matchUrl(QStringLiteral("latest-games/") + QString::number(platformId)), bearer));
        co_return rest::readModels<GameSummary>(response.data);
    } catch (...) {
        appLog().error(QStringLiteral("MatchService: latest games failed: "), std::current_exception());
        throw ErrorMapError(rest::networkAnswer());
    }
}

QCoro::Task<Match> MatchService::getMatchInfo(QString id) const
{
    const ServiceClients clients = m_clients;
    const HttpResponse response = co_await clients.client.send(
        rest::request("GET", matchUrl(QStringLiteral("info/") + resturl::encodeSegment(id))));
    co_return rest::readModel<Match>(response.data);
}

QCoro::Task<QList<Match>> MatchService::syncMatchesFrom(QDateTime date) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    const resturl::QueryItems query{{QStringLiteral("date"), isoDateText(date)}};
    const QString url = resturl::withQuery(matchUrl(QStringLiteral("sync-from")), query);
    const HttpResponse response = co_await clients.client.send(rest::authorized("GET", url, bearer));
    co_return rest::readModels<Match>(response.data);
}

QCoro::Task<QJsonObject> MatchService::createMatch(QJsonObject body) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request = rest::authorized("POST", matchUrl(QStringLiteral("create")), bearer);
        request.headers.emplaceBack("Content-Type", "application/json");
        request.headers.emplaceBack("Accept", "application/json");
        request.json = body;
        const HttpResponse response = co_await clients.client.send(request);
        co_return rest::expectObject(response.data);
    } catch (...) {
        appLog().warning(QStringLiteral("MatchService: match creation failed: ") + failureText(std::current_exception()));
        co_return rest::errorAnswer();
    }
}

QCoro::Task<std::optional<QString>> MatchService::getNetbirdKey(QString matchId) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request =
            rest::authorized("GET", matchUrl(QStringLiteral("netbird-key/") + resturl::encodeSegment(matchId)), bearer);
        request.secretReplyBody = true;
        const HttpResponse response = co_await clients.client.send(request);
        if (response.data.isObject()) {
            const QJsonObject reply = response.data.toObject();
            QList<QJsonValue> candidates{reply.value(QStringLiteral("setupKey"))};
            const QJsonValue match = reply.value(QStringLiteral("match"));
            if (!match.isUndefined() && !match.isNull()) {
                if (!match.isObject())
                    throw ServiceError(QStringLiteral("\"match\" is not an object"));
                candidates.append(match.toObject().value(QStringLiteral("setupKey")));
            }
            candidates.append(reply.value(QStringLiteral("netbirdSetupKey")));
            for (const QJsonValue &candidate : std::as_const(candidates)) {
                if (candidate.isString() && !candidate.toString().isEmpty())
                    co_return candidate.toString();
            }
        }
        rest::consoleFailure(QStringLiteral("[getNetbirdKey] Could not find setupKey in response"));
        co_return std::nullopt;
    } catch (...) {
        rest::consoleFailure(QStringLiteral("Error fetching netbird key: ") + failureText(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<QList<Match>> MatchService::getMatchesByPlatformAndGame(QString game, PlatformId platform, int skip) const
{
    const ServiceClients clients = m_clients;
    const resturl::QueryItems query{{QStringLiteral("skip"), QString::number(skip)}};
    const QString url = resturl::withQuery(matchUrl(QStringLiteral("by-platform-and-game/") + QString::number(rawgId(platform))
                                                    + u'/' + resturl::encodeSegment(game)),
                                           query);
    const HttpResponse response = co_await clients.client.send(rest::request("GET", url));
    co_return rest::readModels<Match>(response.data);
}

QCoro::Task<QList<Match>> MatchService::getMatches(MatchesQuery query) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const HttpResponse response = co_await clients.client.send(
            rest::authorized("GET", resturl::withQuery(matchUrl(QStringLiteral("player-matches")), query.toQuery()), bearer));
        co_return rest::readModels<Match>(response.data);
    } catch (...) {
        rest::consoleFailure(QStringLiteral("Error in MatchService.getMatches: ") + failureText(std::current_exception()));
        throw;
    }
}

QCoro::Task<QList<GameWithMatchCount>> MatchService::getPlatformGames(int page, int platformId) const
{
    const ServiceClients clients = m_clients;
    const std::optional<QString> token = co_await clients.storage->read(QString::fromLatin1(securekeys::token));
    PlatformGamesMessage message;
    message.platformId = platformId;
    message.page = page;
    message.token = token;
    message.baseUrl = apiUrl();
    co_return co_await fetchPlatformGamesInBackground(std::move(message));
}

QCoro::Task<QList<GameWithMatchCount>> MatchService::fetchPlatformGames(PlatformGamesMessage message)
{
    try {
        // A bare client: no log, no bounds, nothing shared with the calling thread.
        HttpClient::Options bare;
        bare.logging = false;
        const HttpClient client(bare);
        const resturl::QueryItems query{{QStringLiteral("platform"), QString::number(message.platformId)},
                                        {QStringLiteral("skip"), QString::number(message.page)},
                                        {QStringLiteral("limit"), QString::number(message.limit)}};
        const QString url = resturl::withQuery(message.baseUrl + QStringLiteral("/match/platform"), query);
        const HttpResponse response =
            co_await client.send(rest::authorized("GET", url, rest::bearer(message.token.value_or(QString()))));
        appLog().debug(QStringLiteral("Fetching games for platform ") + QString::number(message.platformId)
                       + QStringLiteral(", skip: ") + QString::number(message.page));
        appLog().debug(bodyText(response.data));
        co_return rest::readModels<GameWithMatchCount>(response.data);
    } catch (...) {
        throw ServiceFailure(failureText(std::current_exception()), std::current_exception());
    }
}

QFuture<QList<GameWithMatchCount>> MatchService::fetchPlatformGamesInBackground(PlatformGamesMessage message)
{
    auto promise = std::make_shared<QPromise<QList<GameWithMatchCount>>>();
    QFuture<QList<GameWithMatchCount>> future = promise->future();
    promise->start();
    QThread *thread = QThread::create([message = std::move(message), promise]() mutable {
        // The thread's own loop runs the fetch and ends with it.
        QEventLoop loop;
        bool done = false;
        auto task = runFetch(std::move(message), promise, done, loop);
        if (!done)
            loop.exec();
    });
    thread->setObjectName(QStringLiteral("platform-games"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

QCoro::Task<QList<PlatformWithGames>> MatchService::getPlayerGamesPlatforms() const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    const HttpResponse response =
        co_await clients.client.send(rest::authorized("GET", matchUrl(QStringLiteral("player-games-platforms")), bearer));
    co_return rest::readModels<PlatformWithGames>(response.data);
}

QCoro::Task<QJsonValue> MatchService::cancelMatch(QString id) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    const HttpResponse response = co_await clients.client.send(
        rest::authorized("DELETE", matchUrl(QStringLiteral("cancell/") + resturl::encodeSegment(id)), bearer));
    co_return response.data;
}

QCoro::Task<QString> MatchService::joinLiveRoom(JoinLiveRoomRequest joinRequest) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request = rest::authorized("POST", matchUrl(QStringLiteral("join-live-room")), bearer);
        request.headers.emplaceBack("Content-Type", "application/json");
        request.headers.emplaceBack("Accept", "application/json");
        request.json = joinRequest.toJson();
        request.secretReplyBody = true;
        const HttpResponse response = co_await clients.client.send(request);
        const QJsonValue token = rest::expectObject(response.data).value(QStringLiteral("token"));
        if (!token.isString())
            throw ModelTypeError(QStringLiteral("the reply holds no text \"token\""));
        co_return token.toString();
    } catch (...) {
        appLog().error(QStringLiteral("MatchService: joining the live room failed: "), std::current_exception());
        throw;
    }
}

QCoro::Task<Match> MatchService::updateMatch(QString id, UpdateMatchRequest updateRequest) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    HttpRequest request = rest::authorized("PATCH", matchUrl(QStringLiteral("update/") + resturl::encodeSegment(id)), bearer);
    request.json = updateRequest.toJson();
    const HttpResponse response = co_await clients.client.send(request);
    co_return rest::readModel<Match>(response.data);
}

QCoro::Task<QJsonValue> MatchService::joinMatch(QString id) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    const HttpResponse response = co_await clients.client.send(
        rest::authorized("PATCH", matchUrl(QStringLiteral("join/") + resturl::encodeSegment(id)), bearer));
    co_return response.data;
}

QCoro::Task<Match> MatchService::blockUser(MatchUserBody body) const
{
    return sendMatchUser("block", std::move(body));
}

QCoro::Task<Match> MatchService::unblockUser(MatchUserBody body) const
{
    return sendMatchUser("unblock", std::move(body));
}

QCoro::Task<Match> MatchService::sendMatchUser(QByteArray path, MatchUserBody body) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request = rest::authorized("PATCH", matchUrl(QString::fromLatin1(path)), bearer);
        request.json = body.toJson();
        const HttpResponse response = co_await clients.client.send(request);
        appLog().debug(bodyText(response.data));
        co_return rest::readModel<Match>(response.data);
    } catch (...) {
        appLog().error(QStringLiteral("MatchService: ") + QString::fromLatin1(path) + QStringLiteral(" failed: "),
                       std::current_exception());
        throw;
    }
}
