/*
 * Reads friendships from the backend, singly, by page or by a list of ids. Each method describes
 * its request in a rest::Call and passes it to rest::call() with a reader for one model or a list
 * and a style that decides how a failure reaches the caller. The methods are no coroutines
 * themselves; they return the task that rest::call() makes.
 */
#include "services/friendship_service.h"

#include "services/rest_call.h"

#include <QJsonArray>

namespace {

// Expects a path with its leading slash: "/all" becomes "/friendship/all".
QString friendshipPath(const QString &path)
{
    return QStringLiteral("/friendship") + path;
}

// The operation is the middle of the log line: "reading friendships" gives "FriendshipService:
// reading friendships failed: ".
template<typename T>
rest::FailureStyle<T> logged(const QString &operation)
{
    return rest::style::logAndPass<T>(QStringLiteral("FriendshipService: ") + operation + QStringLiteral(" failed: "));
}

} // namespace

FriendshipService::FriendshipService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

// The one call here that uses the wrapping style, so its callers have to catch another kind of
// failure than those of the other three.
QCoro::Task<Friendship> FriendshipService::getFriendshipWithUser(QString userId) const
{
    rest::Call call("GET", friendshipPath(QStringLiteral("/with")));
    call.query = {{QStringLiteral("user"), userId}};
    return rest::call<Friendship>(m_clients, std::move(call), rest::readModel<Friendship>,
                                  rest::style::wrap<Friendship>());
}

QCoro::Task<QList<Friendship>> FriendshipService::getFriendships(int page) const
{
    rest::Call call("GET", friendshipPath(QStringLiteral("/all")));
    call.query = {{QStringLiteral("page"), QString::number(page)}};
    return rest::call<QList<Friendship>>(m_clients, std::move(call), rest::readModels<Friendship>,
                                         logged<QList<Friendship>>(QStringLiteral("reading friendships")));
}

QCoro::Task<Friendship> FriendshipService::getFriendshipById(QString id) const
{
    rest::Call call("GET", friendshipPath(QStringLiteral("/get")));
    call.query = {{QStringLiteral("id"), id}};
    return rest::call<Friendship>(m_clients, std::move(call), rest::readModel<Friendship>,
                                  logged<Friendship>(QStringLiteral("reading a friendship")));
}

// The ids travel in a POST body, so a long list does not lengthen the URL.
QCoro::Task<QList<Friendship>> FriendshipService::getFriendshipsByIds(QStringList ids) const
{
    return rest::call<QList<Friendship>>(
        m_clients,
        rest::Call("POST", friendshipPath(QStringLiteral("/friendships-by-ids")),
                   QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}}),
        rest::readModels<Friendship>, logged<QList<Friendship>>(QStringLiteral("reading friendships by id")));
}
