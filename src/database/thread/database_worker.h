#pragma once

#include "database/thread/database_job.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class SqliteConnection;
class StoreSession;

// Lives on the database thread and owns the process's SQLite connection. Jobs, live
// queries and their wake-ups reach it through one queue, in the order they were sent,
// and run one after the other.
//
// Plain writes that wait in the queue one behind the other run as a group: one
// transaction, each write in a savepoint of its own (a failing write is undone alone and
// fails only its own caller), one commit for all, and every caller hears of its write only
// after that commit. A read or any other item ends the group, so no read waits behind
// writes sent after it.
class DatabaseWorker : public QObject
{
public:
    // The most writes one commit takes.
    static constexpr int kMaxGroup = 128;

    explicit DatabaseWorker(QString filePath);
    ~DatabaseWorker() override;

    // Thread-safe: queue a job, or a step to run on the database thread in its turn.
    void enqueue(DatabaseJob job);
    void enqueue(std::function<void()> step);

    // Database thread only.
    // The first step: opens the file and applies the version rule.
    void open();
    void addLiveQuery(LiveQueryEntry entry);
    void removeLiveQuery(quint64 id);
    // Wakes the live queries over these tables, as a write to them would; they run after
    // the items already queued.
    void markDirty(const QSet<QString> &tables);
    // Runs the live queries over every table marked so far.
    void flush();

private:
    struct Item {
        std::optional<DatabaseJob> job;
        std::function<void()> step;
    };

    void push(Item item);
    void drain();
    void runJob(DatabaseJob &job);
    void runGroup(std::vector<DatabaseJob> &group);
    std::exception_ptr notOpen() const;
    void runLiveQuery(LiveQueryEntry &entry);

    QString m_filePath;
    std::unique_ptr<SqliteConnection> m_connection;
    std::exception_ptr m_openError;
    std::vector<LiveQueryEntry> m_liveQueries;
    QSet<QString> m_dirty;
    bool m_flushQueued = false;

    std::mutex m_queueMutex;
    std::deque<Item> m_queue;
    bool m_drainPosted = false;
};
