#pragma once

#include "components/style/app_icons.h"
#include "repositories/notification_with_sender.h"
#include "screens/people/people_icons.h"

#include <QString>

// The tile of a connection request, as the notification lists paint it: the requester's
// picture (a person outline without one), "<name> wants to join your team!", "@" and the
// sender's user name, and the three-dot icon. A tap opens the request dialog, whose answers
// accept or reject; the tile stays until the store lets the notification go, and it cannot be
// swiped away.
class ConnectionRequestTile
{
public:
    static constexpr AppIcon placeholder = AppIcon::personOutline;
    static constexpr AppIcon trailingIcon = peopleicons::moreVert;

    static QString title(const NotificationWithSender &row);
    // The requester's picture as the notification carries it; empty when there is none.
    static QString pictureUrl(const NotificationWithSender &row);
};
