#pragma once

#include "blocs/common/bloc_status.h"
#include "platform/bloc.h"

// The signed-in user's notifications.
struct NotificationsState {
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
// Back to the initial state (sign-out).
struct NotificationsResetEvent {};

class NotificationsBloc final : public Bloc<NotificationsState>
{
public:
    NotificationsBloc();
};
