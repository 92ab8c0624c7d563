#pragma once

#include "blocs/common/bloc_status.h"
#include "platform/bloc.h"
#include "repositories/notification_with_sender.h"

#include <QList>

#include <functional>

class NotificationRepository;

// The signed-in user's notifications, newest first, with the number of those not read.
struct NotificationsState {
    QList<NotificationWithSender> data;
    bool hasReachedMax = false; // the last page read had fewer than a page's rows
    BlocStatus status = BlocStatus::initial;
    int unread = 0;

    bool operator==(const NotificationsState &) const = default;
};

// Reads the next page, or starts over when reload is set.
struct NotificationsLoadEvent {
    bool reload = false;
};
// Starts (or restarts) the live watch of the stored notifications.
struct NotificationsWatchEvent {};
// Back to the initial state, and the watch ends (sign-out; the page's refresh watches again).
struct NotificationsResetEvent {};

// Pages of the store (which asks the backend when it runs short) and a live watch of every
// stored notification; each emission of either replaces the list.
class NotificationsBloc final : public Bloc<NotificationsState>
{
public:
    using RepositorySource = std::function<NotificationRepository &()>;

    // Without a source it uses the thread's RepositoryHub, made at the first event that needs it.
    explicit NotificationsBloc(RepositorySource repository = {});

    static int countUnread(const QList<NotificationWithSender> &rows);

private:
    QCoro::Task<> onLoad(NotificationsLoadEvent event, Emitter out);
    void onReset(NotificationsResetEvent event, Emitter out);
    void onWatch(NotificationsWatchEvent event, Emitter out);

    RepositorySource m_repository;
};
