/*
 * Runs the queue of the database thread. Items are pushed under a mutex and one posted drain
 * empties the queue, sending plain writes to runGroup, other jobs to runJob and calling steps in
 * their turn. Changed tables collect in a dirty set, and a queued flush runs the live queries over
 * them. The live queries and the dirty set have no lock, because the items that reach them run one
 * by one in drain. open has to be the first item, as jobs that find no connection are answered
 * with an error.
 */
#include "database/thread/database_worker.h"

#include "database/schema.h"
#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"
#include "database/store_session.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"

#include <QDir>

#include <sqlite3.h>

#include <mutex>

namespace {

// SQLite's folder for temporary files is process-wide; it is set once, before the
// first connection opens.
void setTemporaryFolderOnce()
{
    // Each worker opens its file on its own thread, so two may arrive together; call_once makes
    // the second wait until the folder is set.
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray folder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
        if (folder.isEmpty())
            return;
        // SQLite expects this pointer to come from its own allocator, hence sqlite3_mprintf. The
        // "%s" keeps a percent sign in the path from being read as a format.
        sqlite3_temp_directory = sqlite3_mprintf("%s", folder.constData());
    });
}

} // namespace

DatabaseWorker::DatabaseWorker(QString filePath)
    : m_filePath(std::move(filePath))
{
}

// Defaulted here because the header only forward-declares SqliteConnection, which unique_ptr needs
// complete to delete.
DatabaseWorker::~DatabaseWorker() = default;

void DatabaseWorker::open()
{
    try {
        if (m_filePath.isEmpty())
            throw StoreOpenError(QStringLiteral("AppDatabase: no application-support folder to keep the file in"));
        setTemporaryFolderOnce();
        auto connection = std::make_unique<SqliteConnection>(m_filePath);
        schema::migrate(*connection);
        // Kept only after migrate succeeded, so no job can reach a file whose migration failed.
        m_connection = std::move(connection);
    } catch (...) {
        logFailure(QStringLiteral("AppDatabase: opening failed: "), std::current_exception());
        m_openError = std::current_exception();
    }
}

void DatabaseWorker::enqueue(DatabaseJob job)
{
    Item item;
    item.job = std::move(job);
    push(std::move(item));
}

void DatabaseWorker::enqueue(std::function<void()> step)
{
    Item item;
    item.step = std::move(step);
    push(std::move(item));
}

void DatabaseWorker::push(Item item)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(item));
        if (m_drainPosted)
            return;
        m_drainPosted = true;
    }
    QMetaObject::invokeMethod(
        this, [this] { drain(); }, Qt::QueuedConnection);
}

namespace {

bool isPlainWrite(const std::optional<DatabaseJob> &job)
{
    return job && job->kind == DatabaseJob::Kind::write;
}

} // namespace

void DatabaseWorker::drain()
{
    for (;;) {
        Item item;
        std::vector<DatabaseJob> group;
        {
            const std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) {
                // Cleared under the same lock that found the queue empty: an earlier push is seen
                // here, a later one posts a new drain. Were it cleared after unlocking, an item
                // pushed in between would wait with no drain posted.
                m_drainPosted = false;
                return;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            // The plain writes queued right behind this one, sent while earlier work ran.
            if (isPlainWrite(item.job)) {
                group.push_back(std::move(*item.job));
                // With 130 writes waiting, the first group takes 128 and the next pass the other
                // 2.
                while (!m_queue.empty() && isPlainWrite(m_queue.front().job) && int(group.size()) < kMaxGroup) {
                    group.push_back(std::move(*m_queue.front().job));
                    m_queue.pop_front();
                }
            }
        }
        // Tested before item.job, which still counts as set after its contents were moved into the
        // group.
        if (!group.empty())
            runGroup(group);
        else if (item.job)
            runJob(*item.job);
        else if (item.step)
            item.step();
    }
}

std::exception_ptr DatabaseWorker::notOpen() const
{
    return m_openError ? m_openError : std::make_exception_ptr(StoreOpenError(QStringLiteral("AppDatabase: not open")));
}

// Gets reads and transactions from drain, since a plain write goes to runGroup even when alone.
// done is called without a connection too, because a waiting coroutine resumes only through it.
void DatabaseWorker::runJob(DatabaseJob &job)
{
    if (!m_connection) {
        job.done(notOpen());
        return;
    }
    const bool writes = job.kind != DatabaseJob::Kind::read;
    StoreSession session(*m_connection, writes ? StoreSession::Mode::write : StoreSession::Mode::read);
    // Compared with the count after the run, so that a write that matched no row wakes no live
    // query unless the session forces it.
    const qint64 changesBefore = m_connection->totalChanges();
    std::exception_ptr failure;
    bool committed = true;
    try {
        if (job.kind == DatabaseJob::Kind::transaction) {
            SqliteTransaction transaction(*m_connection);
            job.run(session);
            transaction.commit();
        } else {
            job.run(session);
        }
    } catch (...) {
        failure = std::current_exception();
        committed = job.kind != DatabaseJob::Kind::transaction;
    }
    if (writes && committed && (session.forcedChange() || m_connection->totalChanges() != changesBefore))
        markDirty(job.tables | session.changedTables());
    // Comes after markDirty, so that the flush is queued ahead of anything the caller sends on
    // hearing of its write.
    job.done(failure);
}

// If the second of three writes throws, the first and third are still committed and only the
// second caller gets an error. If the commit itself fails, all three get that error.
void DatabaseWorker::runGroup(std::vector<DatabaseJob> &group)
{
    if (!m_connection) {
        for (DatabaseJob &job : group)
            job.done(notOpen());
        return;
    }
    struct Outcome {
        std::exception_ptr failure;
        QSet<QString> changed;
    };
    std::vector<Outcome> outcomes(group.size());
    // Set when the group as a whole did not commit: then no write of it is stored.
    std::exception_ptr groupFailure;
    const QString savepoint = QStringLiteral("SAVEPOINT \"job\"");
    const QString release = QStringLiteral("RELEASE \"job\"");
    const QString undo = QStringLiteral("ROLLBACK TO \"job\"");
    try {
        SqliteTransaction transaction(*m_connection);
        for (std::size_t i = 0; i < group.size(); ++i) {
            DatabaseJob &job = group[i];
            StoreSession session(*m_connection, StoreSession::Mode::write);
            const qint64 changesBefore = m_connection->totalChanges();
            m_connection->execute(savepoint);
            try {
                job.run(session);
            } catch (...) {
                outcomes[i].failure = std::current_exception();
            }
            // Checked before undo and release, because the savepoint they name is gone once the
            // transaction has ended.
            if (!m_connection->inTransaction()) {
                // SQLite rolled back the whole transaction (a full disk, an I/O error): the
                // writes before this one are gone too.
                std::rethrow_exception(outcomes[i].failure ? outcomes[i].failure
                                                           : std::make_exception_ptr(StoreStateError(QStringLiteral(
                                                               "AppDatabase: a write ended the transaction"))));
            }
            if (outcomes[i].failure)
                m_connection->execute(undo);
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so the release is
            // needed after a failure as well.
            m_connection->execute(release);
            if (!outcomes[i].failure && (session.forcedChange() || m_connection->totalChanges() != changesBefore))
                outcomes[i].changed = job.tables | session.changedTables();
        }
        transaction.commit();
    } catch (...) {
        groupFailure = std::current_exception();
        logFailure(QStringLiteral("AppDatabase: a group of %1 writes did not commit: ").arg(group.size()),
                   groupFailure);
    }
    if (!groupFailure) {
        QSet<QString> changed;
        for (const Outcome &outcome : outcomes)
            changed |= outcome.changed;
        markDirty(changed);
    }
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i].done(groupFailure ? groupFailure : outcomes[i].failure);
}

void DatabaseWorker::addLiveQuery(LiveQueryEntry entry)
{
    m_liveQueries.push_back(std::move(entry));
    // Run at once, so that the owner need not wait for a write to get its first result.
    runLiveQuery(m_liveQueries.back());
}

void DatabaseWorker::removeLiveQuery(quint64 id)
{
    std::erase_if(m_liveQueries, [id](const LiveQueryEntry &entry) { return entry.id == id; });
}

void DatabaseWorker::markDirty(const QSet<QString> &tables)
{
    m_dirty |= tables;
    if (m_flushQueued || m_dirty.isEmpty())
        return;
    // Runs after the items already queued, so that a burst of writes wakes each query once.
    m_flushQueued = true;
    enqueue([this] { flush(); });
}

void DatabaseWorker::flush()
{
    // The flag and the set are reset before the queries run, so that a table marked during a run
    // goes into a new flush.
    m_flushQueued = false;
    const QSet<QString> dirty = std::exchange(m_dirty, {});
    // Indexes, not iterators: an owner's cancel cannot reach this list while it runs, but
    // keep the loop safe should a run ever add or remove an entry.
    for (std::size_t i = 0; i < m_liveQueries.size(); ++i) {
        LiveQueryEntry &entry = m_liveQueries[i];
        if (entry.tables.intersects(dirty))
            runLiveQuery(entry);
    }
}

void DatabaseWorker::runLiveQuery(LiveQueryEntry &entry)
{
    if (!entry.alive())
        return;
    if (!m_connection) {
        entry.fail(notOpen());
        return;
    }
    StoreSession session(*m_connection, StoreSession::Mode::read);
    try {
        entry.run(session);
    } catch (...) {
        // A failing query reports its error; it runs again after the next write.
        entry.fail(std::current_exception());
    }
}
