#include "blocs/notifications/notifications_bloc.h"

NotificationsBloc::NotificationsBloc()
    : Bloc(QStringLiteral("NotificationsBloc"), NotificationsState{})
{
    // Paging and the watch are not wired to the store yet; the events are accepted.
    on<NotificationsLoadEvent>([](NotificationsLoadEvent, Emitter) {}, EventMode::throttleDroppable);
    on<NotificationsResetEvent>([](NotificationsResetEvent, Emitter out) { out(NotificationsState{}); });
    // A new watch replaces the running one.
    on<NotificationsWatchEvent>([](NotificationsWatchEvent, Emitter) {}, EventMode::restartable);
}
