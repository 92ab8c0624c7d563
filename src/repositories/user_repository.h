#pragma once

#include "database/app_database.h"
#include "database/tables/user_table.h"
#include "repositories/repository_environment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Other users' public profiles, cached in the user table and fetched again from the
// backend once a row is an hour old.
class UserRepository
{
public:
    UserRepository(AppDatabase &database, RepositoryEnvironment environment);

    // The stored row while it is fresh, otherwise the backend's user, stored first.
    // A failed refresh fails the read: a stale row is never served in its place.
    QCoro::Task<UserData> getUserById(QString id);
    QCoro::Task<qint64> createOrUpdateUser(UserCompanion companion);
    // The other party of a stored friendship; none when there is no such friendship
    // or its user cannot be had.
    QCoro::Task<std::optional<UserData>> getUserByFriendship(QString friendshipId);
    // Stored rows whatever their age; the missing ones fetched in one call. Store order.
    QCoro::Task<QList<UserData>> getUsersByIds(QStringList ids);
    QCoro::Task<qint64> deleteAll();

    // Younger than one whole hour (a time in the future counts as fresh).
    static bool isFresh(const QDateTime &lastUpdated, const QDateTime &now);

private:
    QCoro::Task<UserData> fetchUser(QString id);
    QCoro::Task<QList<UserData>> fetchUsers(QStringList ids);
    QCoro::Task<std::optional<UserData>> friendshipUser(QString friendshipId);

    AppDatabase *m_database;
    RepositoryEnvironment m_environment;
};
