/*
 * Fetches friendships from the service, writes them to the local table and answers from that
 * table, so callers get stored rows and not the raw reply. Lookups of a single friendship first
 * try the stored row and ask the service only when it is absent or stale, while the list calls ask
 * every time. Each fetching path takes the time before its request and hands it to store, which
 * stamps it on the rows for later freshness checks.
 */
#include "repositories/friendship_repository.h"

#include "database/app_database_managers.h"
#include "repositories/repository_error.h"
#include "repositories/repository_log.h"
#include "repositories/sql_lists.h"
#include "repositories/user_repository.h"

namespace {

constexpr const char *kClass = "FriendshipRepository";

QCoro::Task<std::optional<FriendshipData>> readFriendship(AppDatabase *database, QString id)
{
    auto job
        = [id](StoreSession &s) { return s.selectRow(FriendshipTable(), QStringLiteral("WHERE \"id\" = ?"), {id}); };
    co_return co_await database->read(std::move(job));
}

} // namespace

// The service is built from environment.storage before environment is moved from. This relies on
// m_service being declared ahead of m_environment, as members are initialised in declaration
// order.
FriendshipRepository::FriendshipRepository(AppDatabase &database, std::shared_ptr<FriendshipService> service,
                                           RepositoryEnvironment environment)
    : m_database(&database)
    , m_service(service ? std::move(service) : std::make_shared<FriendshipService>(environment.storage))
    , m_environment(std::move(environment))
{
}

QCoro::Task<> FriendshipRepository::store(QList<Friendship> friendships, QDateTime now)
{
    // Nothing to write, so the secure storage isn't read either.
    if (friendships.isEmpty())
        co_return;
    const QString self = (co_await m_environment.storage->read(QLatin1String(securekeys::userId))).value_or(QString());
    for (const Friendship &friendship : std::as_const(friendships)) {
        FriendshipCompanion companion;
        companion.id = friendship.id;
        // Keeps the party that isn't the signed-in user: with self "b", the pair "a", "b" gives
        // "a", and the pair "b", "c" gives "c".
        companion.user = friendship.user1 == self ? friendship.user2 : friendship.user1;
        companion.status = friendship.status;
        companion.createdAt = friendship.createdAt;
        companion.lastUpdated = now;
        // No transaction is opened around the loop, so when one row fails, those written before it
        // stay.
        co_await m_database->insertOrUpdate(std::move(companion));
    }
}

// Turns a missing row into an exception, so callers that have just stored a friendship can return
// a plain value.
QCoro::Task<FriendshipData> FriendshipRepository::requireRow(QString id)
{
    const std::optional<FriendshipData> row = co_await readFriendship(m_database, id);
    if (!row)
        throw RepositoryError(
            QStringLiteral("FriendshipRepository: friendship %1 is missing after it was stored").arg(id));
    co_return *row;
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::getFriendships(int page, bool reload)
{
    repolog::debug(kClass,
                   QStringLiteral("Getting friendships from repository, page: %1, reload: %2")
                       .arg(page)
                       .arg(reload ? QStringLiteral("true") : QStringLiteral("false")));
    try {
        co_return co_await fetchPage(page);
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getFriendships"));
    }
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::fetchPage(int page)
{
    // Taken before the request, so the time spent waiting for the reply counts towards the age of
    // the rows.
    const QDateTime now = m_environment.now();
    const QList<Friendship> answer = co_await m_service->getFriendships(page);
    co_await store(answer, now);
    // Page 1 gives offset 0 and page 3 gives (3 - 1) * 20 = 40. A page below 1 reads from offset 0
    // too, though the service gets the number unchanged. Widening to qint64 before multiplying
    // keeps large pages from overflowing int.
    const qint64 offset = qint64(qMax(page, 1) - 1) * pageSize;
    auto job = [offset](StoreSession &s) {
        return s.selectRows(FriendshipTable(), QStringLiteral("ORDER BY \"created_at\" DESC LIMIT ? OFFSET ?"),
                            {qint64(pageSize), offset});
    };
    co_return co_await m_database->read(std::move(job));
}

QCoro::Task<FriendshipData> FriendshipRepository::getFriendshipByUser(QString userId)
{
    try {
        co_return co_await fetchByUser(std::move(userId));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getFriendshipByUser"));
    }
}

QCoro::Task<FriendshipData> FriendshipRepository::fetchByUser(QString userId)
{
    const QDateTime now = m_environment.now();
    auto job = [userId](StoreSession &s) {
        return s.selectRow(FriendshipTable(), QStringLiteral("WHERE \"user\" = ?"), {userId});
    };
    const std::optional<FriendshipData> stored = co_await m_database->read(std::move(job));
    // A stale row is not a fallback: if the request below fails, the exception goes to the caller.
    if (stored && UserRepository::isFresh(stored->lastUpdated, now))
        co_return *stored;
    const Friendship friendship = co_await m_service->getFriendshipWithUser(userId);
    QList<Friendship> fetched;
    fetched << friendship;
    co_await store(std::move(fetched), now);
    // The row is read back by the id from the reply, since the caller knew only the user.
    co_return co_await requireRow(friendship.id);
}

// Works as fetchByUser does, but has no catch of its own, so a failure passes to the caller
// without a log line from here.
QCoro::Task<FriendshipData> FriendshipRepository::getFriendshipById(QString id)
{
    const QDateTime now = m_environment.now();
    const std::optional<FriendshipData> stored = co_await readFriendship(m_database, id);
    if (stored && UserRepository::isFresh(stored->lastUpdated, now))
        co_return *stored;
    const Friendship friendship = co_await m_service->getFriendshipById(id);
    QList<Friendship> fetched;
    fetched << friendship;
    co_await store(std::move(fetched), now);
    // Looks for the id that was asked for, so a reply carrying another id ends in the missing-row
    // error.
    co_return co_await requireRow(id);
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::getFriendshipsByIds(QStringList ids)
{
    try {
        co_return co_await fetchByIds(std::move(ids));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getFriendshipsByIds"));
    }
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::fetchByIds(QStringList ids)
{
    const QDateTime now = m_environment.now();
    const QList<Friendship> answer = co_await m_service->getFriendshipsByIds(ids);
    co_await store(answer, now);
    // Checked only after the request, so an empty list still reaches the service, but no query
    // with an empty IN list is built.
    if (ids.isEmpty())
        co_return QList<FriendshipData>();
    auto job = [ids](StoreSession &s) {
        // Placeholders and bound values come from the same list, so their counts match. An id
        // without a stored row is simply left out and a repeated id yields one row, so the result
        // can be shorter than ids and must not be matched to it by position.
        return s.selectRows(FriendshipTable(), QStringLiteral("WHERE \"id\" IN ") + sqllist::placeholders(ids.size()),
                            sqllist::values(ids));
    };
    co_return co_await m_database->read(std::move(job));
}

// Writes the companion as given, without the choice of party made in store: the caller must
// already have put the other user in the user column.
QCoro::Task<qint64> FriendshipRepository::createOrUpdateFriendship(FriendshipCompanion companion)
{
    co_return co_await m_database->insertOrUpdate(std::move(companion));
}

QCoro::Task<qint64> FriendshipRepository::deleteAll()
{
    co_return co_await AppDatabaseManagers(*m_database).friendship().deleteAll();
}
