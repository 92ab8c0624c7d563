/*
 * Limits how many listener events wait at once and makes up for the ones turned away. Each admit()
 * that returns true must be matched by one finish(); the finish() that brings the count to zero
 * after drops logs them, starts the catch-ups owed and emits drained. A catch-up runs as a spawned
 * coroutine and reports back through catchUpEnded(), which looks for further owed work if nothing
 * is waiting.
 */
#include "realtime/listener_queue.h"

#include "platform/app_log.h"
#include "platform/spawn.h"
#include "realtime/listener_work.h"
#include "realtime/realtime_context.h"
#include "repositories/match_repository.h"
#include "repositories/notification_repository.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

const QString logPrefix = QStringLiteral("SocketsService: ");

// An event reaches us a little after the change it tells of: the catch-up starts earlier.
constexpr qint64 catchUpMarginSeconds = 60;

ListenerQueueBounds &bounds()
{
    static ListenerQueueBounds current;
    return current;
}

// One catch-up of each kind at a time; what a burst owes meanwhile runs once it ends.
QCoro::Task<> runCatchUp(std::shared_ptr<RealtimeContext> context, QPointer<ListenerQueue> queue, CatchUpKind kind,
                         QDateTime since)
{
    // Counts the catch-up as listener work, so ListenerWork::finished() waits for it too.
    const ListenerWork::Token token(context->work.data());
    std::exception_ptr failure;
    try {
        if (kind == CatchUpKind::matches)
            co_await context->matches->syncMatchesFrom(since);
        else
            co_await context->notifications->fetchNotifications(std::nullopt);
    } catch (...) {
        // Held back so that catchUpEnded() runs after a failure as well; otherwise the running
        // flag would stay set and block later catch-ups of this kind. The rethrow then hands the
        // error to the handler behind spawn().
        failure = std::current_exception();
    }
    // The queue may have been deleted during the fetch.
    if (queue)
        queue->catchUpEnded(kind);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void setListenerQueueBounds(const ListenerQueueBounds &value)
{
    bounds() = value;
}

ListenerQueueBounds listenerQueueBounds()
{
    return bounds();
}

ListenerQueue::ListenerQueue(std::weak_ptr<RealtimeContext> context, ListenerQueueBounds bounds, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_bounds(bounds)
{
}

bool ListenerQueue::admit(const QString &event, CatchUpKind kind)
{
    if (m_waiting == 0 && m_dropped.isEmpty())
        m_burstStart = QDateTime::currentDateTimeUtc();
    // A bound of 0 or less still admits one event, since without any admitted event no finish()
    // would come to drain the burst. With a bound of 2000, the 2001st waiting event is the first
    // one dropped.
    if (m_waiting < std::max(m_bounds.events, 1)) {
        ++m_waiting;
        return true;
    }
    // The lookup inserts a zero for a new name, so only the first drop of each name in a burst
    // logs here.
    int &count = m_dropped[event];
    if (count++ == 0) {
        appLog().warning(logPrefix + QStringLiteral("dropping \"") + event
                         + QStringLiteral("\" events past the queue's bound (%1 waiting)").arg(m_waiting));
    }
    m_matchesOwed = m_matchesOwed || kind == CatchUpKind::matches;
    m_notificationsOwed = m_notificationsOwed || kind == CatchUpKind::notifications;
    return false;
}

void ListenerQueue::finish()
{
    if (m_waiting > 0)
        --m_waiting;
    if (m_waiting > 0 || m_dropped.isEmpty())
        return;
    int total = 0;
    QStringList counts;
    for (auto it = m_dropped.cbegin(); it != m_dropped.cend(); ++it) {
        total += it.value();
        counts << QStringLiteral("%1 \"%2\"").arg(it.value()).arg(it.key());
    }
    appLog().warning(logPrefix + QStringLiteral("dropped %1 event(s) past the queue's bound: ").arg(total)
                     + counts.join(QStringLiteral(", ")));
    // Cleared before the signal, so an event admitted by a slot of drained starts a new burst.
    m_dropped.clear();
    catchUp();
    emit drained(total);
}

void ListenerQueue::catchUp()
{
    const std::shared_ptr<RealtimeContext> context = m_context.lock();
    if (!context || !context->isCurrent())
        return;
    if (m_matchesOwed && !m_matchesRunning && context->matches) {
        m_matchesOwed = false;
        // Set before spawn(), because the coroutine starts at once and could end before spawn()
        // returns; setting the flag afterwards would undo the reset in catchUpEnded().
        m_matchesRunning = true;
        appLog().info(logPrefix + QStringLiteral("fetching the matches again that the dropped events changed"));
        // A burst that began at 12:00:00 asks for matches from 11:59:00.
        spawn(runCatchUp(context, this, CatchUpKind::matches, m_burstStart.addSecs(-catchUpMarginSeconds)),
              QStringLiteral("SocketsService"));
    }
    if (m_notificationsOwed && !m_notificationsRunning && context->notifications) {
        m_notificationsOwed = false;
        m_notificationsRunning = true;
        appLog().info(logPrefix + QStringLiteral("fetching the notifications again that the dropped events changed"));
        spawn(runCatchUp(context, this, CatchUpKind::notifications, {}), QStringLiteral("SocketsService"));
    }
}

void ListenerQueue::catchUpEnded(CatchUpKind kind)
{
    if (kind == CatchUpKind::matches)
        m_matchesRunning = false;
    else
        m_notificationsRunning = false;
    if (m_waiting == 0)
        catchUp();
}
