/*
 * Serves notifications with their senders from the local database, either as one live list or page
 * by page. Pages are always read from the table; the backend is asked on a refresh, or when a page
 * after a cursor comes up short, and its answer reaches the caller only by way of the table. What
 * is fetched passes through one chain that loads the senders first and then writes the
 * notifications in one transaction. The live list and the pages share one sort order, which the
 * cursor test depends on.
 */
#include "repositories/notification_repository.h"

#include "database/column_codec.h"
#include "database/conversions.h"
#include "repositories/repository_log.h"

namespace {

constexpr const char *kClass = "NotificationRepository";

QString notificationTable()
{
    return QLatin1String(NotificationTable::kName);
}

// The outer join keeps a notification that has no sender, or whose sender is not stored; mapOrNone
// then leaves the user part empty.
QList<NotificationWithSender> selectWithSenders(StoreSession &s, const QString &clauses, const QList<SqlValue> &params)
{
    const NotificationTable notifications;
    const UserTable users;
    const QString sql
        = QStringLiteral("SELECT ") + notifications.selectList() + QStringLiteral(", ") + users.selectList()
        + QStringLiteral(
              " FROM \"notification\" LEFT OUTER JOIN \"user\" ON \"user\".\"id\" = \"notification\".\"sender\" ")
        + clauses;
    QList<NotificationWithSender> result;
    for (const SqlRow &row : s.select(sql, params))
        result.append({notifications.map(row, QLatin1String(NotificationTable::kName)),
                       users.mapOrNone(row, QLatin1String(UserTable::kName))});
    return result;
}

// The id settles the order among notifications of one date, so it is total. The cursor test in
// readPage compares the same two columns in the same direction; change both together or pages will
// skip or repeat rows.
const QString kListOrder = QStringLiteral(" ORDER BY \"notification\".\"date\" DESC, \"notification\".\"id\" DESC");

} // namespace

NotificationRepository::NotificationRepository(AppDatabase &database, RepositoryEnvironment environment,
                                               std::shared_ptr<NotificationsService> service)
    : m_database(&database)
    , m_environment(environment)
    , m_service(service ? std::move(service) : std::make_shared<NotificationsService>(environment.storage))
    , m_users(database, environment)
{
}

WatchStream NotificationRepository::watchNotifications(StreamListener<QList<NotificationWithSender>> listener)
{
    repolog::debug(kClass, QStringLiteral("Starting to watch notifications from database"));
    auto state = std::make_shared<WatchStream::State>();
    // Nothing has to be awaited first, so the watch is set up before the call returns. A failure
    // to set it up is thrown to the caller, while the listener's onError is handed to the watch
    // for later ones.
    try {
        // No limit is set: each event carries all the stored notifications, not one page.
        std::function<QList<NotificationWithSender>(StoreSession &)> query
            = [](StoreSession &s) { return selectWithSenders(s, kListOrder, {}); };
        auto onData = listener.onData;
        auto onRows = [onData](QList<NotificationWithSender> rows) {
            repolog::debug(kClass, QStringLiteral("Database stream emitted %1 notifications").arg(rows.size()));
            if (onData)
                onData(std::move(rows));
        };
        // The user table is watched as well, because a changed sender changes the rows shown.
        state->live = m_database->watch<QList<NotificationWithSender>>(
            {notificationTable(), QLatin1String(UserTable::kName)}, query, onRows, listener.onError);
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in watchNotifications"));
    }
    return WatchStream(state);
}

QCoro::Task<QList<NotificationWithSender>> NotificationRepository::getNotifications(std::optional<QString> cursorId,
                                                                                    bool refresh)
{
    try {
        co_return co_await page(std::move(cursorId), refresh);
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getNotifications"));
    }
}

QCoro::Task<QList<NotificationWithSender>> NotificationRepository::page(std::optional<QString> cursorId, bool refresh)
{
    // A refresh goes to the backend first, whatever is stored; if that fails, the call fails and
    // no stored page is returned.
    if (refresh)
        co_await fetch(cursorId);
    QList<NotificationWithSender> rows = co_await readPage(cursorId);
    // A short page after a cursor may only mean that the table ends here, so the backend is asked
    // for what follows and the page is read again. If it is still short, it is returned as it is.
    // Without a cursor a short page is not topped up: an empty table gives an empty first page
    // unless refresh is set.
    if (rows.size() < pageSize && cursorId) {
        co_await fetch(cursorId);
        rows = co_await readPage(cursorId);
    }
    co_return rows;
}

// Keyset paging: strictly after the cursor in (date, id) descending order.
QCoro::Task<QList<NotificationWithSender>> NotificationRepository::readPage(std::optional<QString> cursorId)
{
    auto job = [cursorId](StoreSession &s) {
        QString where;
        QList<SqlValue> params;
        if (cursorId) {
            // The cursor's date is looked up in the same job that reads the page. If the cursor is
            // not stored, where stays empty and the page starts at the newest notification.
            const std::optional<NotificationData> cursor
                = s.selectRow(NotificationTable(), QStringLiteral("WHERE \"id\" = ?"), {*cursorId});
            if (cursor) {
                const SqlValue date = toSqlValue(cursor->date);
                where = QStringLiteral("WHERE (\"notification\".\"date\" < ? OR (\"notification\".\"date\" = ? "
                                       "AND \"notification\".\"id\" < ?))");
                // The date is bound twice, once for each comparison. With a cursor at 10:00 and id
                // "n5", a row of 09:59 follows whatever its id, a row of 10:00 with id "n4"
                // follows too, and one with "n6" does not.
                params << date << date << cursor->id;
            }
        }
        // Bound last, as the limit's question mark ends the statement.
        params << qint64(pageSize);
        return selectWithSenders(s, where + kListOrder + QStringLiteral(" LIMIT ?"), params);
    };
    co_return co_await m_database->read(std::move(job));
}

QCoro::Task<> NotificationRepository::fetchNotifications(std::optional<QString> cursorId)
{
    try {
        co_await fetch(std::move(cursorId));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in fetchNotifications"));
    }
}

// Returns nothing on purpose: callers read the table afterwards, so fetched and stored rows come
// back in one order and with their senders.
QCoro::Task<> NotificationRepository::fetch(std::optional<QString> cursorId)
{
    const QList<UserNotification> answer = co_await m_service->getNotifications(cursorId);
    QList<NotificationCompanion> companions;
    for (const UserNotification &notification : answer)
        companions << toNotificationCompanion(notification);
    co_await saveNotifications(std::move(companions));
}

QCoro::Task<> NotificationRepository::saveNotifications(QList<NotificationCompanion> companions)
{
    try {
        co_await store(std::move(companions));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in saveNotifications"));
    }
}

QCoro::Task<> NotificationRepository::store(QList<NotificationCompanion> companions)
{
    if (companions.isEmpty())
        co_return;
    QStringList senders;
    // Two separate questions: isPresent tells whether the companion sets the column at all, and
    // the value inside may still be empty for a notification without a sender. The first must be
    // asked before the second.
    for (const NotificationCompanion &companion : std::as_const(companions))
        if (companion.sender.isPresent() && companion.sender.value())
            senders << *companion.sender.value();
    // Senders come before the notifications, so the joined rows can show them from the first event
    // on; if loading them throws, no notification is stored.
    co_await m_users.getUsersByIds(senders);
    const QStringList tables{notificationTable()};
    auto batch = [companions](StoreSession &s) {
        for (const NotificationCompanion &companion : companions)
            s.insertOrUpdate(companion);
    };
    co_await m_database->transaction(tables, std::move(batch));
}

QCoro::Task<qint64> NotificationRepository::createNotification(NotificationCompanion companion)
{
    try {
        // The single form of what store does: the sender is made sure of first, and a failure
        // there leaves the notification unstored.
        if (companion.sender.isPresent() && companion.sender.value())
            co_await m_users.getUserById(*companion.sender.value());
        co_return co_await m_database->insertOrUpdate(std::move(companion));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in createNotification"));
    }
}

QCoro::Task<qint64> NotificationRepository::deleteNotification(QString id)
{
    const QStringList tables{notificationTable()};
    auto job = [id](StoreSession &s) { return s.deleteWhere(NotificationTable(), QStringLiteral("\"id\" = ?"), {id}); };
    co_return co_await m_database->write(tables, std::move(job));
}

// Counts what is stored on this device, so unread notifications not yet fetched are left out.
QCoro::Task<qint64> NotificationRepository::countUnread()
{
    auto job = [](StoreSession &s) {
        const QList<SqlRow> rows
            = s.select(QStringLiteral("SELECT COUNT(*) AS \"unread\" FROM \"notification\" WHERE \"read\" = 0"));
        // COUNT without GROUP BY gives one row even for an empty table; the alias is the name its
        // value is read by.
        return rows.isEmpty() ? qint64(0) : rows.first().value(QStringLiteral("unread")).integer();
    };
    co_return co_await m_database->read(std::move(job));
}

QCoro::Task<qint64> NotificationRepository::markAllAsRead()
{
    const QStringList tables{notificationTable()};
    auto job = [](StoreSession &s) {
        NotificationCompanion change;
        change.read = true;
        // The condition keeps the write to unread rows. The change is made in the local table,
        // with no call to the backend.
        return s.update(change, QStringLiteral("\"read\" = 0"));
    };
    co_return co_await m_database->write(tables, std::move(job));
}

QCoro::Task<qint64> NotificationRepository::deleteRequestNotifications(QString senderId)
{
    const QStringList tables{notificationTable()};
    auto job = [senderId](StoreSession &s) {
        // The type is encoded by the same toSqlValue used for other bound values, and both
        // conditions must hold: the sender's notifications of other types stay.
        return s.deleteWhere(NotificationTable(), QStringLiteral("\"sender\" = ? AND \"type\" = ?"),
                             {senderId, toSqlValue(NotificationType::request)});
    };
    co_return co_await m_database->write(tables, std::move(job));
}

QCoro::Task<qint64> NotificationRepository::deleteAll()
{
    const QStringList tables{notificationTable()};
    // Empties the local table and nothing else; the senders' user rows stay.
    auto job = [](StoreSession &s) { return s.deleteAll(NotificationTable()); };
    try {
        co_return co_await m_database->write(tables, std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in deleteAll"));
    }
}
