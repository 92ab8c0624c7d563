#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

class DatabaseServer;

// The owner's handle on a live query (AppDatabase::watch). Results and errors arrive on
// the thread that made it; once it is cancelled or destroyed no callback runs any more.
// Move-only; cancel and destroy it on the owner's thread.
class LiveQuery
{
public:
    LiveQuery() = default;
    LiveQuery(std::weak_ptr<DatabaseServer> server, quint64 id, std::shared_ptr<std::atomic_bool> alive);
    ~LiveQuery();
    LiveQuery(LiveQuery &&other) noexcept;
    LiveQuery &operator=(LiveQuery &&other) noexcept;
    LiveQuery(const LiveQuery &) = delete;
    LiveQuery &operator=(const LiveQuery &) = delete;

    bool isActive() const { return m_alive && *m_alive; }
    void cancel();

private:
    std::weak_ptr<DatabaseServer> m_server;
    quint64 m_id = 0;
    std::shared_ptr<std::atomic_bool> m_alive;
};
