#include "database/thread/database_worker.h"

#include "database/schema.h"
#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"
#include "database/store_session.h"
#include "platform/app_log.h"

#include <QDir>

#include <sqlite3.h>

#include <mutex>

namespace {

// SQLite's folder for temporary files is process-wide; it is set once, before the
// first connection opens.
void setTemporaryFolderOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray folder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
        if (folder.isEmpty())
            return;
        sqlite3_temp_directory = sqlite3_mprintf("%s", folder.constData());
    });
}

} // namespace

DatabaseWorker::DatabaseWorker(QString filePath)
    : m_filePath(std::move(filePath))
{
}

DatabaseWorker::~DatabaseWorker() = default;

void DatabaseWorker::open()
{
    try {
        if (m_filePath.isEmpty())
            throw StoreOpenError(QStringLiteral("AppDatabase: no application-support folder to keep the file in"));
        setTemporaryFolderOnce();
        auto connection = std::make_unique<SqliteConnection>(m_filePath);
        schema::migrate(*connection);
        m_connection = std::move(connection);
    } catch (const std::exception &error) {
        appLog().error(QStringLiteral("AppDatabase: opening failed: "), error);
        m_openError = std::current_exception();
    }
}

void DatabaseWorker::runJob(DatabaseJob &job)
{
    if (!m_connection) {
        job.done(m_openError ? m_openError
                             : std::make_exception_ptr(StoreOpenError(QStringLiteral("AppDatabase: not open"))));
        return;
    }
    const bool writes = job.kind != DatabaseJob::Kind::read;
    StoreSession session(*m_connection, writes ? StoreSession::Mode::write : StoreSession::Mode::read);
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
    // A plain write that failed half-way may still have changed rows; a rolled back one has not.
    if (writes && committed && (session.forcedChange() || m_connection->totalChanges() != changesBefore))
        markDirty(job.tables | session.changedTables());
    job.done(failure);
}

void DatabaseWorker::addLiveQuery(LiveQueryEntry entry)
{
    m_liveQueries.push_back(std::move(entry));
    runLiveQuery(m_liveQueries.back());
}

void DatabaseWorker::removeLiveQuery(quint64 id)
{
    std::erase_if(m_liveQueries, [id](const LiveQueryEntry &entry) { return entry.id == id; });
}

void DatabaseWorker::markDirty(const QSet<QString> &tables)
{
    m_dirty |= tables;
    if (m_flushPosted || m_dirty.isEmpty())
        return;
    // Runs after the jobs already queued, so that a burst of writes wakes each query once.
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { flush(); }, Qt::QueuedConnection);
}

void DatabaseWorker::flush()
{
    m_flushPosted = false;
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
        entry.fail(m_openError ? m_openError
                               : std::make_exception_ptr(StoreOpenError(QStringLiteral("AppDatabase: not open"))));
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
