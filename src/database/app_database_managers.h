#pragma once

#include "database/app_database.h"

#include <qcoro/qcorotask.h>

// The manager of one table. The store's only use of managers is emptying a whole
// table, so that is all a manager offers.
template<class Table>
class TableManager
{
public:
    explicit TableManager(AppDatabase &database)
        : m_database(&database)
    {
    }

    // DELETE FROM the table, without condition; yields the number of rows deleted.
    QCoro::Task<qint64> deleteAll()
    {
        AppDatabase *database = m_database;
        const QStringList tables{QLatin1String(Table::kName)};
        auto job = [](StoreSession &session) { return session.deleteAll(Table()); };
        co_return co_await database->write(tables, std::move(job));
    }

private:
    AppDatabase *m_database;
};

using UserTableManager = TableManager<UserTable>;
using FriendshipTableManager = TableManager<FriendshipTable>;
using GameTableManager = TableManager<GameTable>;
using MatchTableManager = TableManager<MatchTable>;
using ChatMessageTableManager = TableManager<ChatMessageTable>;

// The root of the table managers; made anew for each use.
class AppDatabaseManagers
{
public:
    explicit AppDatabaseManagers(AppDatabase &database)
        : m_database(&database)
    {
    }

    UserTableManager user() const { return UserTableManager(*m_database); }
    FriendshipTableManager friendship() const { return FriendshipTableManager(*m_database); }
    GameTableManager game() const { return GameTableManager(*m_database); }
    MatchTableManager match() const { return MatchTableManager(*m_database); }
    ChatMessageTableManager chatMessage() const { return ChatMessageTableManager(*m_database); }

private:
    AppDatabase *m_database;
};
