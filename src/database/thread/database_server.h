#pragma once

#include "database/thread/database_job.h"

#include <QString>
#include <QThread>

#include <memory>

class DatabaseWorker;

// The database thread: one per file, owner of its only SQLite connection. Clients
// (one AppDatabase per thread) find it by name and send it jobs; it lives while any
// client holds it and, when the last one lets go, runs the jobs still queued and stops.
class DatabaseServer
{
public:
    // The server registered under name, or a new one on filePath, registered under name.
    static std::shared_ptr<DatabaseServer> connect(const QString &name, const QString &filePath);
    // A server of its own, registered nowhere (tests and tools).
    static std::shared_ptr<DatabaseServer> start(const QString &filePath);

    ~DatabaseServer();
    DatabaseServer(const DatabaseServer &) = delete;
    DatabaseServer &operator=(const DatabaseServer &) = delete;

    QString name() const { return m_name; }
    QString filePath() const { return m_filePath; }

    // Thread-safe: queue a job, add or remove a live query, wake live queries.
    void post(DatabaseJob job);
    void addLiveQuery(LiveQueryEntry entry);
    void removeLiveQuery(quint64 id);
    void markDirty(const QSet<QString> &tables);

    static quint64 nextLiveQueryId();

private:
    DatabaseServer(QString name, QString filePath);

    QString m_name;
    QString m_filePath;
    QThread m_thread;
    DatabaseWorker *m_worker = nullptr;
};
