#include "database/thread/database_server.h"

#include "database/thread/database_worker.h"
#include "platform/app_log.h"

#include <QCoreApplication>
#include <QHash>

#include <atomic>
#include <mutex>

namespace {

// Process-wide names of running servers. A name whose server is gone is stale and
// is replaced by the next connect.
struct Registry {
    std::mutex mutex;
    QHash<QString, std::weak_ptr<DatabaseServer>> servers;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

std::shared_ptr<DatabaseServer> DatabaseServer::connect(const QString &name, const QString &filePath)
{
    Registry &names = registry();
    const std::lock_guard lock(names.mutex);
    if (auto running = names.servers.value(name).lock()) {
        if (running->filePath() != filePath) {
            appLog().warning(QStringLiteral("DatabaseServer: %1 already serves %2, not %3")
                                 .arg(name, running->filePath(), filePath));
        }
        return running;
    }
    std::shared_ptr<DatabaseServer> server(new DatabaseServer(name, filePath));
    names.servers.insert(name, server);
    return server;
}

std::shared_ptr<DatabaseServer> DatabaseServer::start(const QString &filePath)
{
    return std::shared_ptr<DatabaseServer>(new DatabaseServer({}, filePath));
}

DatabaseServer::DatabaseServer(QString name, QString filePath)
    : m_name(std::move(name))
    , m_filePath(std::move(filePath))
    , m_worker(new DatabaseWorker(m_filePath))
{
    m_thread.setObjectName(QStringLiteral("database"));
    m_worker->moveToThread(&m_thread);
    // The worker, and with it the connection, is deleted on its own thread as it ends.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    m_worker->enqueue([worker = m_worker] { worker->open(); });
}

DatabaseServer::~DatabaseServer()
{
    if (!m_name.isEmpty()) {
        Registry &names = registry();
        const std::lock_guard lock(names.mutex);
        // Only our own entry: a new server may already hold the name.
        if (names.servers.value(m_name).expired())
            names.servers.remove(m_name);
    }
    if (!QCoreApplication::instance()) {
        // Without an application queued calls are not delivered any more; stop at once.
        appLog().warning(QStringLiteral("DatabaseServer: stopped after the application ended"));
        m_thread.quit();
        m_thread.wait();
        return;
    }
    // Queued behind every job already posted, so that no write is lost at shut-down.
    QThread *thread = &m_thread;
    m_worker->enqueue([thread] { thread->quit(); });
    m_thread.wait();
}

void DatabaseServer::post(DatabaseJob job)
{
    m_worker->enqueue(std::move(job));
}

void DatabaseServer::addLiveQuery(LiveQueryEntry entry)
{
    m_worker->enqueue(
        [worker = m_worker, entry = std::move(entry)]() mutable { worker->addLiveQuery(std::move(entry)); });
}

void DatabaseServer::removeLiveQuery(quint64 id)
{
    m_worker->enqueue([worker = m_worker, id] { worker->removeLiveQuery(id); });
}

void DatabaseServer::markDirty(const QSet<QString> &tables)
{
    m_worker->enqueue([worker = m_worker, tables] {
        worker->markDirty(tables);
        worker->flush();
    });
}

quint64 DatabaseServer::nextLiveQueryId()
{
    static std::atomic<quint64> next{1};
    return next++;
}
