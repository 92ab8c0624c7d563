#pragma once

#include "models/friendship.h"
#include "services/rest_client.h"

#include <QStringList>

// Friendships of the signed-in user, under friendshipBaseUrl().
class FriendshipService
{
public:
    // The storage defaults to the one registered in serviceLocator().
    explicit FriendshipService(std::shared_ptr<SecureStorage> storage = secureStorage());

    // GET /friendship/with?user=<id>. Style: wrap (ServiceFailure).
    QCoro::Task<Friendship> getFriendshipWithUser(QString userId) const;
    // GET /friendship/all?page=. Style: log and pass.
    QCoro::Task<QList<Friendship>> getFriendships(int page) const;
    // GET /friendship/get?id=<id>. Style: log and pass.
    QCoro::Task<Friendship> getFriendshipById(QString id) const;
    // POST /friendship/friendships-by-ids {"ids"}. Style: log and pass.
    QCoro::Task<QList<Friendship>> getFriendshipsByIds(QStringList ids) const;

private:
    ServiceClients m_clients;
};
