#pragma once

#include "database/thread/database_job.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

class SqliteConnection;

// Lives on the database thread and owns the process's SQLite connection. Jobs and live
// queries reach it as queued calls and run one after the other.
class DatabaseWorker : public QObject
{
public:
    explicit DatabaseWorker(QString filePath);
    ~DatabaseWorker() override;

    // The first job: opens the file and applies the version rule.
    void open();
    void runJob(DatabaseJob &job);
    void addLiveQuery(LiveQueryEntry entry);
    void removeLiveQuery(quint64 id);
    // Wakes the live queries over these tables, as a write to them would; they run after
    // the jobs already queued.
    void markDirty(const QSet<QString> &tables);
    // Runs the live queries over every table marked so far.
    void flush();

private:
    void runLiveQuery(LiveQueryEntry &entry);

    QString m_filePath;
    std::unique_ptr<SqliteConnection> m_connection;
    std::exception_ptr m_openError;
    std::vector<LiveQueryEntry> m_liveQueries;
    QSet<QString> m_dirty;
    bool m_flushPosted = false;
};
