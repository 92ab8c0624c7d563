#pragma once

#include "database/thread/database_call.h"
#include "database/thread/database_server.h"
#include "database/live_query.h"
#include "database/schema.h"
#include "database/store_session.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

// The local store as one thread sees it: a client of the process's database thread.
//
// Each thread that needs the store has its own AppDatabase (instance()); all of them
// reach the one DatabaseServer, whose thread owns the only SQLite connection. Jobs are
// functions of a StoreSession that run on that thread; their results come back to the
// client's thread through its event loop. Use an AppDatabase on the thread that made it.
//
//     auto job = [id](StoreSession &s) {
//         return s.selectRows(UserTable(), QStringLiteral("WHERE \"id\" = ?"), {id});
//     };
//     const QList<UserData> rows = co_await db.read(std::move(job));
//
//     const QStringList tables{GameTable::kName};
//     auto batch = [games](StoreSession &s) { for (const auto &g : games) s.insertOrUpdate(g); };
//     co_await db.transaction(tables, std::move(batch));
//
//     m_live = db.watch<QList<UserData>>({UserTable::kName}, query, onRows, onError);
//
// Capture by value: jobs outlive the caller's stack frame. And name the job first: GCC 12
// destroys a lambda with non-trivial captures (or a braced aggregate) twice when it is
// written inside a co_await expression, so write `auto job = [id](...) {...};` and then
// `co_await db.read(std::move(job))`, never `co_await db.read([id](...) {...})`. A braced
// list inside co_await does not compile with it either: name the table list first.
class AppDatabase
{
public:
    static constexpr int schemaVersion = schema::kSchemaVersion;
    static constexpr const char *kFileName = "tervalin.sqlite";

    // This thread's AppDatabase over the process's server on the default file, made on
    // the first call. Throws StoreStateError when called again while it is being made.
    static AppDatabase &instance();
    // A connection to the process's server under the shared name, starting it on the
    // default file when none runs. Writes "database connected" to the debug log.
    static std::shared_ptr<DatabaseServer> openConnection();
    // The file in the application-support folder (created on first use), or empty when
    // the platform gives no such folder.
    static QString defaultFilePath();

    // A client of the given server, for this thread (tests and tools may pick the file).
    explicit AppDatabase(std::shared_ptr<DatabaseServer> server);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    QString filePath() const { return m_server->filePath(); }
    std::shared_ptr<DatabaseServer> server() const { return m_server; }

    // The table objects, in declaration order.
    const UserTable &user() const;
    const FriendshipTable &friendship() const;
    const GameTable &game() const;
    const MatchTable &match() const;
    const ConversationTable &conversation() const;
    const ChatMessageTable &chatMessage() const;
    const AttachmentTable &attachment() const;
    const NotificationTable &notification() const;
    const NotificationsConfigTable &notificationsConfig() const;
    QList<const SqlTable *> allTables() const { return schema::allTables(); }

    // A job that only reads; a statement that would change the database throws.
    template<class F, class R = std::invoke_result_t<F &, StoreSession &>>
    QCoro::Task<R> read(F work)
    {
        DatabaseCall<R> call(m_server, m_mailbox, DatabaseJob::Kind::read, {}, std::move(work));
        co_return co_await call;
    }

    // A job that writes; each statement commits on its own. When it changed anything,
    // the live queries over the declared tables (and those its typed writes touched) run again.
    template<class F, class R = std::invoke_result_t<F &, StoreSession &>>
    QCoro::Task<R> write(QStringList tables, F work)
    {
        DatabaseCall<R> call(m_server, m_mailbox, DatabaseJob::Kind::write, toSet(tables), std::move(work));
        co_return co_await call;
    }

    // A job in one transaction: committed when it returns, rolled back when it throws.
    // No statement of another job runs in between.
    template<class F, class R = std::invoke_result_t<F &, StoreSession &>>
    QCoro::Task<R> transaction(QStringList tables, F work)
    {
        DatabaseCall<R> call(m_server, m_mailbox, DatabaseJob::Kind::transaction, toSet(tables), std::move(work));
        co_return co_await call;
    }

    // One insert-or-update of a companion on its id, as a statement of its own.
    template<class Companion>
    QCoro::Task<qint64> insertOrUpdate(Companion companion)
    {
        const QStringList tables{QLatin1String(Companion::Table::kName)};
        auto job = [companion](StoreSession &session) { return session.insertOrUpdate(companion); };
        co_return co_await write(tables, std::move(job));
    }

    // Runs query now and again after every write that touches one of tables; rows and
    // errors are handed over on this thread. An error does not end the live query.
    // The callbacks may be destroyed on the database thread: let them capture values,
    // raw pointers or QPointers, and keep the LiveQuery where their target lives.
    template<class T>
    LiveQuery watch(QStringList tables, std::function<T(StoreSession &)> query, std::function<void(T)> onRows,
                    std::function<void(std::exception_ptr)> onError)
    {
        auto alive = std::make_shared<std::atomic_bool>(true);
        auto rowsHandler = std::make_shared<std::function<void(T)>>(std::move(onRows));
        auto errorHandler = std::make_shared<std::function<void(std::exception_ptr)>>(std::move(onError));
        LiveQueryEntry entry;
        entry.id = DatabaseServer::nextLiveQueryId();
        entry.tables = toSet(tables);
        entry.alive = [alive] { return alive->load(); };
        entry.run = [query = std::move(query), mailbox = m_mailbox, alive, rowsHandler](StoreSession &session) {
            T rows = query(session);
            QMetaObject::invokeMethod(
                mailbox.get(),
                [alive, rowsHandler, rows = std::move(rows)]() mutable {
                    if (*alive)
                        (*rowsHandler)(std::move(rows));
                },
                Qt::QueuedConnection);
        };
        entry.fail = [mailbox = m_mailbox, alive, errorHandler](std::exception_ptr error) {
            QMetaObject::invokeMethod(
                mailbox.get(),
                [alive, errorHandler, error] {
                    if (*alive && *errorHandler)
                        (*errorHandler)(error);
                },
                Qt::QueuedConnection);
        };
        const quint64 id = entry.id;
        m_server->addLiveQuery(std::move(entry));
        return LiveQuery(m_server, id, std::move(alive));
    }

    // Wakes the live queries over these tables as a write to them would.
    void notifyChanged(const QStringList &tables);

private:
    static QSet<QString> toSet(const QStringList &tables) { return QSet<QString>(tables.cbegin(), tables.cend()); }

    std::shared_ptr<DatabaseServer> m_server;
    // Results are delivered to this object, which lives on the client's thread.
    std::shared_ptr<QObject> m_mailbox;
};
