#pragma once

#include "models/chat_message.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>

struct RealtimeContext;

// How much of a burst of chat messages is held in memory, read but not yet stored.
struct ChatIngestBounds {
    int events = 50000;
    qint64 bytes = 32 * 1024 * 1024;
    // The most messages one store write takes.
    int batch = 2000;
};

// The bounds of the ingests made from now on (tests make them tiny).
void setChatIngestBounds(const ChatIngestBounds &bounds);
ChatIngestBounds chatIngestBounds();

// The "chat:message" events of one socket, stored in batches: the messages read while
// the store is busy (or in the same turn of the event loop) are saved together, in the
// order they came, with one look at their creators, one transaction and so one wake-up of
// each live query; their desktop notifications are one per conversation, for its newest
// message. Past the bounds a message is dropped with a log line, and once the queue has
// drained the messages are fetched again by a catch-up from the oldest one dropped, so
// nothing the server holds is lost. It goes with the socket.
class ChatIngest : public QObject
{
    Q_OBJECT

public:
    ChatIngest(std::weak_ptr<RealtimeContext> context, ChatIngestBounds bounds, QObject *parent);

    // Queues a message read from the socket, or drops it past the bounds.
    void push(ChatMessage message);
    // A connect: a catch-up still owed for dropped messages runs now.
    void connected();
    // Read and not yet stored, the batch being written included.
    int held() const { return int(m_queue.size()) + m_inFlight; }

signals:
    // A batch went to the store (or failed there and was marked for the catch-up).
    void batchDone(int size);

private:
    QCoro::Task<> drain();
    QCoro::Task<> catchUpDropped();
    void markForCatchUp(const QDateTime &date, const QString &conversation);
    void notify(const RealtimeContext &context, const QList<ChatMessage> &batch) const;
    void startCatchUp();

    std::weak_ptr<RealtimeContext> m_context;
    ChatIngestBounds m_bounds;
    std::deque<std::pair<ChatMessage, qint64>> m_queue;
    qint64 m_queuedBytes = 0;
    int m_inFlight = 0;
    bool m_draining = false;
    bool m_catchingUp = false;
    // Where the catch-up for dropped messages starts, and whose they were.
    std::optional<QDateTime> m_catchUpFrom;
    QSet<QString> m_droppedConversations;
    int m_dropped = 0;
};
