/*
 * Ends a live query once, whether by an explicit call, destruction or move assignment, all through
 * cancel().
 */
#include "database/live_query.h"

#include "database/thread/database_server.h"

LiveQuery::LiveQuery(std::weak_ptr<DatabaseServer> server, quint64 id, std::shared_ptr<std::atomic_bool> alive)
    : m_server(std::move(server))
    , m_id(id)
    , m_alive(std::move(alive))
{
}

LiveQuery::~LiveQuery()
{
    cancel();
}

LiveQuery::LiveQuery(LiveQuery &&other) noexcept
    : m_server(std::move(other.m_server))
    , m_id(std::exchange(other.m_id, 0))
    , m_alive(std::move(other.m_alive))
{
}

LiveQuery &LiveQuery::operator=(LiveQuery &&other) noexcept
{
    if (this != &other) {
        // The query held so far ends first; overwriting its id and flag would leave it without a
        // handle.
        cancel();
        m_server = std::move(other.m_server);
        m_id = std::exchange(other.m_id, 0);
        m_alive = std::move(other.m_alive);
    }
    return *this;
}

void LiveQuery::cancel()
{
    // Default, moved-from and already cancelled handles carry no flag, so repeated calls do
    // nothing.
    if (!m_alive)
        return;
    *m_alive = false;
    m_alive.reset();
    // The flag is already false by now, and a server that is gone needs no removal.
    if (auto server = m_server.lock())
        server->removeLiveQuery(m_id);
    m_server.reset();
}
