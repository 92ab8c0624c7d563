/*
 * Serves user profiles from the local user table and turns to the backend for what is stale or
 * absent. Single lookups go through fetchUser(), which checks a row's age, while batch lookups go
 * through fetchUsers(), which checks only that a row exists. Both write the backend's answer to
 * the table and then read it back, so callers normally get what the store holds. The public
 * lookups wrap these private steps to log failures under the class name.
 */
#include "repositories/user_repository.h"

#include "database/app_database_managers.h"
#include "database/conversions.h"
#include "database/tables/friendship_table.h"
#include "repositories/repository_log.h"
#include "repositories/sql_lists.h"
#include "services/user_service.h"

#include <QSet>

namespace {

constexpr const char *kClass = "UserRepository";

QCoro::Task<std::optional<UserData>> readUser(AppDatabase *database, QString id)
{
    auto job = [id](StoreSession &s) { return s.selectRow(UserTable(), QStringLiteral("WHERE \"id\" = ?"), {id}); };
    co_return co_await database->read(std::move(job));
}

// Three ids give IN (?, ?, ?) with the values bound in the same order. Ids without a row are
// simply absent and a repeated id yields one row, so the result can be shorter than ids.
QCoro::Task<QList<UserData>> readUsers(AppDatabase *database, QStringList ids)
{
    auto job = [ids](StoreSession &s) {
        return s.selectRows(UserTable(), QStringLiteral("WHERE \"id\" IN ") + sqllist::placeholders(ids.size()),
                            sqllist::values(ids));
    };
    co_return co_await database->read(std::move(job));
}

} // namespace

UserRepository::UserRepository(AppDatabase &database, RepositoryEnvironment environment)
    : m_database(&database)
    , m_environment(std::move(environment))
{
}

bool UserRepository::isFresh(const QDateTime &lastUpdated, const QDateTime &now)
{
    // An age of 59 minutes 59 seconds gives 3599 and passes; exactly one hour gives 3600 and does
    // not.
    return lastUpdated.secsTo(now) < 3600;
}

QCoro::Task<UserData> UserRepository::getUserById(QString id)
{
    try {
        co_return co_await fetchUser(std::move(id));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getUserById"));
    }
}

QCoro::Task<UserData> UserRepository::fetchUser(QString id)
{
    // Read once, before the first wait, so the age check and the conversion of the backend's user
    // share one instant however long the request takes.
    const QDateTime startedAt = m_environment.now();
    const std::optional<UserData> stored = co_await readUser(m_database, id);
    if (stored && isFresh(stored->lastUpdated, startedAt))
        co_return *stored;
    const UserService service(m_environment.storage);
    const PublicUser user = co_await service.getUserById(id);
    co_await m_database->insertOrUpdate(toUserCompanion(user, startedAt));
    const std::optional<UserData> written = co_await readUser(m_database, id);
    // The row can vanish between the write and this read, for example through a deleteAll() in
    // between; the backend's user is then converted directly.
    co_return written ? *written : toUserData(user, startedAt);
}

QCoro::Task<qint64> UserRepository::createOrUpdateUser(UserCompanion companion)
{
    try {
        co_return co_await m_database->insertOrUpdate(std::move(companion));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in createOrUpdateUser"));
    }
}

QCoro::Task<std::optional<UserData>> UserRepository::getUserByFriendship(QString friendshipId)
{
    try {
        co_return co_await friendshipUser(std::move(friendshipId));
    } catch (...) {
        // Logged but not rethrown: control falls through to the nullopt below, so only the log
        // tells a failed lookup from an absent friendship.
        repolog::failure(kClass, QStringLiteral("Error in getUserByFriendship"), std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<UserData>> UserRepository::friendshipUser(QString friendshipId)
{
    auto job = [friendshipId](StoreSession &s) {
        return s.selectRow(FriendshipTable(), QStringLiteral("WHERE \"id\" = ?"), {friendshipId});
    };
    const std::optional<FriendshipData> friendship = co_await m_database->read(std::move(job));
    if (!friendship)
        co_return std::nullopt;
    // Calls fetchUser() rather than getUserById(), so a failure is logged once, by
    // getUserByFriendship().
    co_return co_await fetchUser(friendship->user);
}

QCoro::Task<QList<UserData>> UserRepository::getUsersByIds(QStringList ids)
{
    if (ids.isEmpty())
        co_return QList<UserData>();
    try {
        co_return co_await fetchUsers(std::move(ids));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getUsersByIds"));
    }
}

QCoro::Task<QList<UserData>> UserRepository::fetchUsers(QStringList ids)
{
    const QList<UserData> stored = co_await readUsers(m_database, ids);
    QSet<QString> have;
    for (const UserData &row : stored)
        have.insert(row.id);
    // With ids a, b, c and only b stored, missing becomes a, c in the caller's order.
    QStringList missing;
    for (const QString &id : std::as_const(ids))
        if (!have.contains(id))
            missing << id;
    if (missing.isEmpty())
        co_return stored;
    const UserService service(m_environment.storage);
    const QList<PublicUser> users = co_await service.getUsersInfo(missing);
    if (!users.isEmpty()) {
        const QDateTime now = m_environment.now();
        QList<UserCompanion> companions;
        for (const PublicUser &user : users)
            companions << toUserCompanion(user, now);
        const QStringList tables{QLatin1String(UserTable::kName)};
        // One transaction for the whole batch, so a failure part way leaves none of these users
        // stored.
        auto batch = [companions](StoreSession &s) {
            for (const UserCompanion &companion : companions)
                s.insertOrUpdate(companion);
        };
        co_await m_database->transaction(tables, std::move(batch));
    }
    // Reads the full set again to join old and new rows in one list; an id the backend did not
    // return is left out without an error.
    co_return co_await readUsers(m_database, ids);
}

QCoro::Task<qint64> UserRepository::deleteAll()
{
    co_return co_await AppDatabaseManagers(*m_database).user().deleteAll();
}
