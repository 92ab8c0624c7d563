/*
 * Keeps one notification list fed from two sides: paged loads and a live watch of the store. A
 * load picks a cursor from the list shown, awaits the page, then reads the state afresh and either
 * replaces the list or appends the rows it lacks. The watch replaces the whole list at each
 * delivery, so both sides recount unread from the rows they publish. A reset has to end the watch
 * before it publishes the empty state.
 */
#include "blocs/notifications/notifications_bloc.h"

#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/log_and_pass.h"
#include "repositories/notification_repository.h"
#include "repositories/repository_hub.h"

#include <QSet>

#include <exception>

namespace {

const QString kName = QStringLiteral("NotificationsBloc");

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

NotificationsBloc::NotificationsBloc(RepositorySource repository)
    : Bloc(kName, NotificationsState{})
    , m_repository(repository ? std::move(repository) : RepositorySource([]() -> NotificationRepository & {
        return RepositoryHub::instance().notificationRepository();
    }))
{
    on<NotificationsLoadEvent>(&NotificationsBloc::onLoad, EventMode::throttleDroppable);
    on<NotificationsResetEvent>(&NotificationsBloc::onReset);
    on<NotificationsWatchEvent>(&NotificationsBloc::onWatch, EventMode::restartable);
}

int NotificationsBloc::countUnread(const QList<NotificationWithSender> &rows)
{
    int unread = 0;
    for (const NotificationWithSender &row : rows)
        unread += row.notification.read ? 0 : 1;
    return unread;
}

QCoro::Task<> NotificationsBloc::onLoad(NotificationsLoadEvent event, Emitter out)
{
    const NotificationsState current = state();
    appLog().debug(kName + QStringLiteral(": hasReachedMax: ") + yesNo(current.hasReachedMax)
                   + QStringLiteral(", reload: ") + yesNo(event.reload));
    if (current.hasReachedMax && !event.reload)
        co_return;
    // A request without a cursor starts from the top, for a reload or an empty list. Otherwise the
    // last row shown is the cursor: with rows a, b, c it is the id of c.
    std::optional<QString> cursorId;
    if (!event.reload && !current.data.isEmpty())
        cursorId = current.data.last().notification.id;
    // The first load refreshes even when reload is false. Once the watch has turned initial into
    // success, a plain load pages on instead.
    const bool refresh = event.reload || current.status == BlocStatus::initial;
    appLog().debug(kName + QStringLiteral(": Loading notifications with cursorId: ")
                   + cursorId.value_or(QStringLiteral("null")) + QStringLiteral(", reload: ") + yesNo(refresh));
    // The exception is kept until the run is known to be active, so a load that was cancelled
    // meanwhile neither logs nor reports its failure.
    std::exception_ptr failure;
    QList<NotificationWithSender> page;
    try {
        // Fetched inside the try, so a source that throws ends in the failure status like a failed
        // request.
        NotificationRepository &repository = m_repository();
        page = co_await repository.getNotifications(cursorId, refresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!out.isActive())
        co_return;
    // The watch may have replaced the list meanwhile: build on what is shown now.
    NotificationsState next = state();
    if (failure) {
        // Answered here: the list keeps what it had and the views show the failure.
        logFailure(kName + QStringLiteral(": loading notifications failed: "), failure);
        errorReporter().reportUncaught(kName, failure);
        next.status = BlocStatus::failure;
        out(std::move(next));
        co_return;
    }
    // Measured here because the page may be moved from below.
    const bool shortPage = page.size() < NotificationRepository::pageSize;
    if (refresh) {
        next.data = std::move(page);
    } else {
        // The watch may already show rows of this page (it sees what the fetch stored).
        QSet<QString> shown;
        for (const NotificationWithSender &row : std::as_const(next.data))
            shown.insert(row.notification.id);
        // With a, b, c shown and a page of c, d, only d is appended.
        for (NotificationWithSender &row : page) {
            if (!shown.contains(row.notification.id))
                next.data.append(std::move(row));
        }
    }
    next.status = BlocStatus::success;
    next.hasReachedMax = shortPage;
    next.unread = countUnread(next.data);
    out(std::move(next));
}

void NotificationsBloc::onReset(NotificationsResetEvent, Emitter out)
{
    // The watch ends with the signed-in period: left running it would turn the status to success
    // when sign-out empties the store, and the next sign-in would skip the backend.
    cancelRun<NotificationsWatchEvent>();
    out(NotificationsState{});
}

void NotificationsBloc::onWatch(NotificationsWatchEvent, Emitter out)
{
    appLog().debug(kName + QStringLiteral(": Watch notifications started"));
    try {
        StreamListener<QList<NotificationWithSender>> listener;
        listener.onData = [this, out](QList<NotificationWithSender> rows) {
            if (!out.isActive())
                return;
            NotificationsState next = state();
            // Counted before the move on the next line, which gives the rows away.
            next.unread = countUnread(rows);
            next.data = std::move(rows);
            // Only initial is raised to success: a failure already shown stays through a delivery,
            // until a load succeeds.
            if (next.status == BlocStatus::initial)
                next.status = BlocStatus::success;
            out(std::move(next));
        };
        listener.onError = [this, out](std::exception_ptr error) {
            if (!out.isActive())
                return;
            logFailure(kName + QStringLiteral(": Stream error: "), error);
            NotificationsState next = state();
            next.status = BlocStatus::failure;
            out(std::move(next));
        };
        NotificationRepository &repository = m_repository();
        // The listener outlives this call, which returns at once; that is why its lambdas hold
        // their own copies of out.
        out.keep(repository.watchNotifications(std::move(listener)));
    } catch (...) {
        logFailure(kName + QStringLiteral(": Watch notifications error: "), std::current_exception());
        NotificationsState next = state();
        next.status = BlocStatus::failure;
        out(std::move(next));
    }
}
