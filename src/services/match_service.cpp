/*
 * Calls the backend's match endpoints and turns the replies into models, texts or raw JSON. The
 * methods describe a request as a rest::Call and pass it to rest::call with a reader, which
 * decodes the reply, and a style, which settles how a failure is treated. The platform games list
 * takes a longer path: the token is read from storage on the calling thread, then a thread of its
 * own runs the request and hands the result back through a QFuture. Apart from the clients set up
 * in the constructor, the service keeps no state between calls.
 */
#include "services/match_service.h"

#include "models/iso_date.h"
#include "models/model_error.h"
#include "platform/app_log.h"
#include "services/rest_call.h"
#include "services/rest_url.h"

#include <QEventLoop>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>

namespace {

// The path is appended unchanged, so callers pass free text such as ids through
// resturl::encodeSegment first; slashes given here stay separators.
QString matchPath(const QString &path)
{
    return QStringLiteral("/match/") + path;
}

// The setup key from "setupKey", "match"."setupKey" or "netbirdSetupKey", the first
// non-empty text; none when the reply holds none.
std::optional<QString> readSetupKey(const QJsonValue &data)
{
    // A reply that is not an object skips the search and ends like one without a key: a logged
    // failure and no value.
    if (data.isObject()) {
        const QJsonObject reply = data.toObject();
        QList<QJsonValue> candidates{reply.value(QStringLiteral("setupKey"))};
        const QJsonValue match = reply.value(QStringLiteral("match"));
        // A missing or null "match" is passed over, but any other non-object throws, even beside a
        // usable top-level key, because the candidates are searched only afterwards.
        if (!match.isUndefined() && !match.isNull()) {
            if (!match.isObject())
                throw ServiceError(QStringLiteral("\"match\" is not an object"));
            candidates.append(match.toObject().value(QStringLiteral("setupKey")));
        }
        candidates.append(reply.value(QStringLiteral("netbirdSetupKey")));
        // List order is priority, and missing or non-text entries fail isString(). With an empty
        // "setupKey", "A" inside "match" and "B" in "netbirdSetupKey", the result is "A".
        for (const QJsonValue &candidate : std::as_const(candidates)) {
            if (candidate.isString() && !candidate.toString().isEmpty())
                return candidate.toString();
        }
    }
    rest::consoleFailure(QStringLiteral("[getNetbirdKey] Could not find setupKey in response"));
    return std::nullopt;
}

QString readRoomToken(const QJsonValue &data)
{
    const QJsonValue token = rest::expectObject(data).value(QStringLiteral("token"));
    // A missing, null or numeric token throws here, while an empty text passes through.
    if (!token.isString())
        throw ModelTypeError(QStringLiteral("the reply holds no text \"token\""));
    return token.toString();
}

Match readLoggedMatch(const QJsonValue &data)
{
    // Logged before decoding, so the text of a reply that readModel rejects is still in the log.
    appLog().debug(bodyText(data));
    return rest::readModel<Match>(data);
}

// Runs the fetch and settles the promise with a result or an exception. The two references point
// into the stack of the thread function that started this coroutine, which must not return before
// done is set.
QCoro::Task<> runFetch(PlatformGamesMessage message, std::shared_ptr<QPromise<QList<GameWithMatchCount>>> promise,
                       bool &done, QEventLoop &loop)
{
    try {
        promise->addResult(co_await MatchService::fetchPlatformGames(std::move(message)));
    } catch (...) {
        // Catching everything moves the failure into the future, where the waiting side gets it;
        // otherwise it would stay in this task, which nobody awaits.
        promise->setException(std::current_exception());
    }
    // The result or exception has to be stored before finish(), which releases those waiting on
    // the future.
    promise->finish();
    // The flag is needed besides quit(), because quit() has no effect on a loop that is not
    // running yet.
    done = true;
    loop.quit();
}

} // namespace

QJsonObject PlatformGamesMessage::toJson() const
{
    // An absent token is written as an explicit null, so the key is present either way.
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
    // This is no coroutine: it returns the task made by rest::call, and its own parameters are
    // gone once it has returned. Whatever the request needs must be in the call by then. The path
    // is not encoded here, so the caller does that.
    return rest::call<QJsonValue>(
        m_clients, rest::Call("GET", matchPath(path)), rest::body,
        rest::style::answer<QJsonValue>(rest::networkAnswer(), QStringLiteral("MatchService: request failed: ")));
}

QCoro::Task<QList<GameSummary>> MatchService::getLatestGames(int platformId) const
{
    return rest::call<QList<GameSummary>>(
        m_clients, rest::Call("GET", matchPath(QStringLiteral("latest-games/") + QString::number(platformId))),
        rest::readModels<GameSummary>,
        rest::style::thrownMap<QList<GameSummary>>(
            rest::networkAnswer(), QStringLiteral("MatchService: latest games failed: "), AppLogger::Level::error));
}

QCoro::Task<Match> MatchService::getMatchInfo(QString id) const
{
    rest::Call call("GET", matchPath(QStringLiteral("info/") + resturl::encodeSegment(id)));
    // Overrides the call's default auth, as getMatchesByPlatformAndGame() does too.
    call.auth = rest::Auth::none;
    return rest::call<Match>(m_clients, std::move(call), rest::readModel<Match>, rest::style::pass<Match>());
}

QCoro::Task<QList<Match>> MatchService::syncMatchesFrom(QDateTime date) const
{
    rest::Call call("GET", matchPath(QStringLiteral("sync-from")));
    call.query = {{QStringLiteral("date"), isoDateText(date)}};
    return rest::call<QList<Match>>(m_clients, std::move(call), rest::readModels<Match>,
                                    rest::style::pass<QList<Match>>());
}

QCoro::Task<QJsonObject> MatchService::createMatch(QJsonObject body) const
{
    rest::Call call("POST", matchPath(QStringLiteral("create")), body);
    call.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // A refusal keeps the backend's own code ("NO_GAME_FOUND", "INVALID_DATE"), so the form can say why;
    // only a failure without one reads NETWORK_ERROR.
    return rest::call<QJsonObject>(m_clients, std::move(call), rest::expectObject,
                                   rest::style::answerMap(QStringLiteral("MatchService: match creation failed: ")));
}

QCoro::Task<std::optional<QString>> MatchService::getNetbirdKey(QString matchId) const
{
    rest::Call call("GET", matchPath(QStringLiteral("netbird-key/") + resturl::encodeSegment(matchId)));
    // The reply carries the setup key, so its body must stay out of the HTTP log.
    call.secretReplyBody = true;
    return rest::call<std::optional<QString>>(
        m_clients, std::move(call), readSetupKey,
        rest::style::answer<std::optional<QString>>(std::nullopt, QStringLiteral("Error fetching netbird key: ")));
}

QCoro::Task<QList<Match>> MatchService::getMatchesByPlatformAndGame(QString game, PlatformId platform, int skip) const
{
    // The platform goes out as its numeric RAWG id and needs no encoding; the game is free text
    // and does.
    rest::Call call("GET",
                    matchPath(QStringLiteral("by-platform-and-game/") + QString::number(rawgId(platform)) + u'/'
                              + resturl::encodeSegment(game)));
    call.query = {{QStringLiteral("skip"), QString::number(skip)}};
    call.auth = rest::Auth::none;
    return rest::call<QList<Match>>(m_clients, std::move(call), rest::readModels<Match>,
                                    rest::style::pass<QList<Match>>());
}

QCoro::Task<QList<Match>> MatchService::getMatches(MatchesQuery query) const
{
    rest::Call call("GET", matchPath(QStringLiteral("player-matches")));
    call.query = query.toQuery();
    return rest::call<QList<Match>>(
        m_clients, std::move(call), rest::readModels<Match>,
        rest::style::logAndPass<QList<Match>>(QStringLiteral("Error in MatchService.getMatches: ")));
}

QCoro::Task<QList<GameWithMatchCount>> MatchService::getPlatformGames(int page, int platformId) const
{
    // The copy lives in the coroutine frame, so the pending read does not depend on the m_clients
    // of a service that may be gone by then.
    const ServiceClients clients = m_clients;
    const std::optional<QString> token = co_await clients.storage->read(QString::fromLatin1(securekeys::token));
    // Everything the worker needs is gathered here as plain values, so the other thread touches
    // neither the storage nor this service. The limit keeps the default of PlatformGamesMessage.
    PlatformGamesMessage message;
    message.platformId = platformId;
    message.page = page;
    message.token = token;
    message.baseUrl = apiUrl();
    co_return co_await fetchPlatformGamesInBackground(std::move(message));
}

QCoro::Task<QList<GameWithMatchCount>> MatchService::fetchPlatformGames(PlatformGamesMessage message)
{
    // A bare client: no log, no bounds, nothing shared with the calling thread.
    HttpClient::Options bare;
    // Both timeouts stay at zero, meaning unbounded, but maxReplyBytes keeps its default of 8 *
    // 1024 * 1024 = 8388608 bytes, and a larger reply fails.
    bare.logging = false;
    rest::Call call("GET", QStringLiteral("/match/platform"));
    call.base = message.baseUrl;
    call.query = {{QStringLiteral("platform"), QString::number(message.platformId)},
                  {QStringLiteral("skip"), QString::number(message.page)},
                  {QStringLiteral("limit"), QString::number(message.limit)}};
    // The clients built below have a null storage, so the token has to come with the message.
    call.auth = rest::Auth::givenToken;
    call.token = message.token.value_or(QString());
    // The message is captured by value because the reader runs when the reply arrives, after this
    // function has returned.
    const rest::Reader<QList<GameWithMatchCount>> read = [message](const QJsonValue &data) {
        appLog().debug(QStringLiteral("Fetching games for platform ") + QString::number(message.platformId)
                       + QStringLiteral(", skip: ") + QString::number(message.page));
        appLog().debug(bodyText(data));
        return rest::readModels<GameWithMatchCount>(data);
    };
    return rest::call<QList<GameWithMatchCount>>(ServiceClients{nullptr, HttpClient(bare)}, std::move(call), read,
                                                 rest::style::wrap<QList<GameWithMatchCount>>());
}

// Starts a new thread for this one fetch and returns at once. The promise is shared between the
// thread function and the coroutine, so it outlives this call.
QFuture<QList<GameWithMatchCount>> MatchService::fetchPlatformGamesInBackground(PlatformGamesMessage message)
{
    auto promise = std::make_shared<QPromise<QList<GameWithMatchCount>>>();
    QFuture<QList<GameWithMatchCount>> future = promise->future();
    promise->start();
    // QThread::create runs just the given function, without an event loop, yet the network reply
    // needs one; hence the local loop. The lambda is mutable so that the message can be moved out
    // of its capture.
    QThread *thread = QThread::create([message = std::move(message), promise]() mutable {
        // The thread's own loop runs the fetch and ends with it.
        QEventLoop loop;
        bool done = false;
        // The task starts running at once and returns here at its first suspension or when it is
        // complete. Being declared after loop and done, it is destroyed before them.
        auto task = runFetch(std::move(message), promise, done, loop);
        // If the fetch ended without suspending, quit() has already been called in vain, and
        // exec() would then block this thread for good.
        if (!done)
            loop.exec();
    });
    thread->setObjectName(QStringLiteral("platform-games"));
    // Connected before start(), so that even a very short run cannot finish unnoticed and leave
    // the thread object undeleted.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

QCoro::Task<QList<PlatformWithGames>> MatchService::getPlayerGamesPlatforms() const
{
    return rest::call<QList<PlatformWithGames>>(
        m_clients, rest::Call("GET", matchPath(QStringLiteral("player-games-platforms"))),
        rest::readModels<PlatformWithGames>, rest::style::pass<QList<PlatformWithGames>>());
}

QCoro::Task<QJsonValue> MatchService::cancelMatch(QString id) const
{
    return rest::call<QJsonValue>(
        m_clients, rest::Call("DELETE", matchPath(QStringLiteral("cancell/") + resturl::encodeSegment(id))), rest::body,
        rest::style::pass<QJsonValue>());
}

QCoro::Task<QString> MatchService::joinLiveRoom(JoinLiveRoomRequest joinRequest) const
{
    rest::Call call("POST", matchPath(QStringLiteral("join-live-room")), joinRequest.toJson());
    call.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // The reply holds the room token, so its body is kept out of the HTTP log.
    call.secretReplyBody = true;
    return rest::call<QString>(
        m_clients, std::move(call), readRoomToken,
        rest::style::logAndPass<QString>(QStringLiteral("MatchService: joining the live room failed: "),
                                         AppLogger::Level::error));
}

QCoro::Task<Match> MatchService::updateMatch(QString id, UpdateMatchRequest updateRequest) const
{
    // The update replaces title, description and date together, so the caller fills in the values
    // that should stay the same as well.
    return rest::call<Match>(
        m_clients,
        rest::Call("PATCH", matchPath(QStringLiteral("update/") + resturl::encodeSegment(id)), updateRequest.toJson()),
        rest::readModel<Match>, rest::style::pass<Match>());
}

QCoro::Task<QJsonValue> MatchService::joinMatch(QString id) const
{
    // The match id in the path is the whole request; no body is given.
    return rest::call<QJsonValue>(m_clients,
                                  rest::Call("PATCH", matchPath(QStringLiteral("join/") + resturl::encodeSegment(id))),
                                  rest::body, rest::style::pass<QJsonValue>());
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
    // The word serves as both endpoint and log text: "block" gives the path /match/block and the
    // prefix "MatchService: block failed: ". It is not encoded, so it must be a plain path
    // segment.
    const QString name = QString::fromLatin1(path);
    return rest::call<Match>(
        m_clients, rest::Call("PATCH", matchPath(name), body.toJson()), readLoggedMatch,
        rest::style::logAndPass<Match>(QStringLiteral("MatchService: ") + name + QStringLiteral(" failed: "),
                                       AppLogger::Level::error));
}
