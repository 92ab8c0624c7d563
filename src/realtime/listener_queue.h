#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

struct RealtimeContext;

// How many events of the socket's other listeners (all but "chat:message", which has its
// own ingest) may wait for the store at once. Each waiting event holds a task and its payload.
struct ListenerQueueBounds {
    int events = 2000;
};

// The bounds of the queues made from now on (tests make them tiny).
void setListenerQueueBounds(const ListenerQueueBounds &bounds);
ListenerQueueBounds listenerQueueBounds();

// What a dropped event leaves to fetch again once the queue has drained.
enum class CatchUpKind {
    none, // nothing to fetch it again from: it is gone, counted in the log
    matches, // the matches changed since the burst began
    notifications, // the newest page of notifications
};

// The store work of one socket's listeners while it waits: past the bound an event is
// dropped and counted, one log line per event name and burst; when the queue has drained,
// the count is logged and what was dropped is fetched again where a catch-up exists, one
// catch-up of a kind at a time. It goes with the socket.
class ListenerQueue : public QObject
{
    Q_OBJECT

public:
    ListenerQueue(std::weak_ptr<RealtimeContext> context, ListenerQueueBounds bounds, QObject *parent);

    // True when the event may start its work (finish() follows once it ends); false when it
    // was dropped past the bound.
    bool admit(const QString &event, CatchUpKind kind);
    void finish();
    int waiting() const { return m_waiting; }
    // A catch-up of that kind has ended: one owed meanwhile runs now.
    void catchUpEnded(CatchUpKind kind);

signals:
    // The queue drained after a burst that dropped `count` events.
    void drained(int count);

private:
    void catchUp();

    std::weak_ptr<RealtimeContext> m_context;
    ListenerQueueBounds m_bounds;
    int m_waiting = 0;
    // The current burst: when the queue last started filling, and what it dropped.
    QDateTime m_burstStart;
    QMap<QString, int> m_dropped;
    bool m_matchesOwed = false;
    bool m_notificationsOwed = false;
    bool m_matchesRunning = false;
    bool m_notificationsRunning = false;
};
