#include "realtime/chat_ingest.h"

#include "database/conversions.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "realtime/listener_work.h"
#include "realtime/open_match_page.h"
#include "realtime/realtime_context.h"
#include "realtime/socket_listeners.h"
#include "repositories/chat_repository.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"

#include <QHash>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Context = std::shared_ptr<RealtimeContext>;

const QString logPrefix = QStringLiteral("SocketsService: ");

ChatIngestBounds &bounds()
{
    static ChatIngestBounds current;
    return current;
}

// What a queued message costs in memory, roughly: its texts and the rest of it.
qint64 weightOf(const ChatMessage &message)
{
    const qsizetype chars
        = message.id.size() + message.content.size() + message.conversation.size() + message.creator.size();
    return qint64(sizeof(ChatMessage)) + 2 * qint64(chars) + 64;
}

} // namespace

void setChatIngestBounds(const ChatIngestBounds &value)
{
    bounds() = value;
}

ChatIngestBounds chatIngestBounds()
{
    return bounds();
}

ChatIngest::ChatIngest(std::weak_ptr<RealtimeContext> context, ChatIngestBounds bounds, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_bounds(bounds)
{
}

void ChatIngest::push(ChatMessage message)
{
    const qint64 weight = weightOf(message);
    const bool full = held() >= m_bounds.events || (!m_queue.empty() && m_queuedBytes + weight > m_bounds.bytes);
    if (full) {
        // One line per conversation and burst; the catch-up fetches them all again.
        if (!m_droppedConversations.contains(message.conversation)) {
            appLog().warning(logPrefix + QStringLiteral("dropped chat messages of ") + message.conversation
                             + QStringLiteral(" past the queue's bound (%1 held); they are fetched again once it "
                                              "drains")
                                   .arg(held()));
        }
        ++m_dropped;
        markForCatchUp(message.date, message.conversation);
        return;
    }
    m_queuedBytes += weight;
    m_queue.emplace_back(std::move(message), weight);
    if (!m_draining) {
        m_draining = true;
        spawn(drain(), QStringLiteral("SocketsService"));
    }
}

void ChatIngest::markForCatchUp(const QDateTime &date, const QString &conversation)
{
    m_droppedConversations.insert(conversation);
    if (!m_catchUpFrom || date < *m_catchUpFrom)
        m_catchUpFrom = date;
}

QCoro::Task<> ChatIngest::drain()
{
    const AliveCheck alive(this);
    const Context context = m_context.lock();
    const ListenerWork::Token token(context ? context->work.data() : nullptr);
    // The messages read in the socket's current slice go with this batch.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    while (alive && !m_queue.empty() && context && context->isCurrent()) {
        QList<ChatMessage> batch;
        QList<ChatMessageCompanion> companions;
        const int size = std::min<int>(int(m_queue.size()), std::max(m_bounds.batch, 1));
        batch.reserve(size);
        companions.reserve(size);
        for (int i = 0; i < size; ++i) {
            m_queuedBytes -= m_queue.front().second;
            batch << std::move(m_queue.front().first);
            m_queue.pop_front();
            companions << toChatMessageCompanion(batch.last());
        }
        m_inFlight = size;
        bool stored = true;
        try {
            co_await context->chat->saveMessages(std::move(companions));
        } catch (...) {
            // Logged by the repository; the catch-up brings the batch again.
            stored = false;
        }
        if (!alive)
            co_return;
        m_inFlight = 0;
        if (!context->isCurrent())
            break;
        if (stored) {
            notify(*context, batch);
        } else {
            for (const ChatMessage &message : std::as_const(batch))
                markForCatchUp(message.date, message.conversation);
        }
        emit batchDone(size);
        if (!alive)
            co_return;
    }
    // The socket was deleted with its ingest (a stop) while the batch waited for its turn.
    if (!alive)
        co_return;
    m_draining = false;
    if (!context || !context->isCurrent()) {
        // Stopped: what is left belongs to a session that is over.
        m_queue.clear();
        m_queuedBytes = 0;
        co_return;
    }
    startCatchUp();
}

void ChatIngest::connected()
{
    startCatchUp();
}

void ChatIngest::startCatchUp()
{
    if (!m_catchUpFrom || m_catchingUp || m_draining)
        return;
    const Context context = m_context.lock();
    if (!context || !context->isCurrent() || !context->socket->isConnected())
        return;
    m_catchingUp = true;
    spawn(catchUpDropped(), QStringLiteral("SocketsService"));
}

QCoro::Task<> ChatIngest::catchUpDropped()
{
    const AliveCheck alive(this);
    const Context context = m_context.lock();
    if (!context || !m_catchUpFrom) {
        m_catchingUp = false;
        co_return;
    }
    const ListenerWork::Token token(context->work.data());
    // The server dates in milliseconds and answers what is newer than the start.
    const QDateTime from = m_catchUpFrom->addMSecs(-1);
    const QStringList conversations(m_droppedConversations.begin(), m_droppedConversations.end());
    appLog().info(logPrefix + QStringLiteral("catching up %1 dropped chat message(s) of ").arg(m_dropped)
                  + conversations.join(QStringLiteral(", ")));
    m_catchUpFrom.reset();
    m_droppedConversations.clear();
    m_dropped = 0;
    bool done = true;
    // Every page before it ends: a later page that fails is asked for again like the first,
    // and the work lasts until the last dropped message is stored.
    try {
        // A stop (sign-out) deletes the ingest with its socket and so ends it at the next page:
        // its work is waited for before the store is emptied.
        co_await context->chat->syncMessagesThrough(from, QPointer<const QObject>(this));
    } catch (...) {
        // Logged by the repository.
        done = false;
    }
    if (!alive)
        co_return;
    m_catchingUp = false;
    if (!done) {
        markForCatchUp(from.addMSecs(1), conversations.value(0));
        for (const QString &conversation : conversations)
            m_droppedConversations.insert(conversation);
        if (context->isCurrent()) {
            const auto delay = context->socket->options().reconnectionDelayMax;
            QTimer::singleShot(delay, this, [this] { startCatchUp(); });
        }
        co_return;
    }
    // Dropped again while it ran.
    startCatchUp();
}

void ChatIngest::notify(const RealtimeContext &context, const QList<ChatMessage> &batch) const
{
    if (!context.service)
        return;
    const std::optional<QString> me = context.service->userId();
    QString openRoom = context.service->currentRoom();
    // A match page under a pushed page keeps its chat room joined, but its chat is out of sight:
    // its messages are told as if no room were open.
    if (const OpenMatchPage *page = openMatchPage();
        page && !openRoom.isEmpty() && page->selectedMatchId() == openRoom && !page->isShown())
        openRoom.clear();
    std::optional<QRegularExpression> mention;
    // Per conversation, in the order they first came: one's own newest message clears its
    // notifications, and the newest message to show after it is shown.
    struct Room {
        QString conversation;
        int lastOwn = -1;
        int lastShown = -1;
    };
    std::vector<Room> rooms;
    QHash<QString, int> roomIndex;
    for (int i = 0; i < batch.size(); ++i) {
        const ChatMessage &message = batch.at(i);
        int index = roomIndex.value(message.conversation, -1);
        if (index < 0) {
            index = int(rooms.size());
            roomIndex.insert(message.conversation, index);
            rooms.push_back(Room{message.conversation});
        }
        Room &room = rooms[size_t(index)];
        if (me && *me == message.creator) {
            room.lastOwn = i;
            continue;
        }
        if (openRoom == message.conversation)
            continue;
        bool show = false;
        switch (message.type) {
        case ChatMessageType::user: show = true; break;
        case ChatMessageType::match:
            if (!mention)
                mention = mentionPattern(context.service->username());
            show = mention->match(message.content).hasMatch();
            break;
        case ChatMessageType::group: break;
        }
        if (show)
            room.lastShown = i;
    }
    for (const Room &room : rooms) {
        if (room.lastOwn >= 0) {
            notifyDesktop(QStringLiteral("clearing a room"),
                          [conversation = room.conversation](LocalNotificationsService &service) {
                              return service.deleteRoomMessages(conversation);
                          });
        }
        if (room.lastShown > room.lastOwn) {
            notifyDesktop(QStringLiteral("a chat message"),
                          [message = batch.at(room.lastShown)](LocalNotificationsService &service) {
                              return service.displayRoomMessage(message);
                          });
        }
    }
}
