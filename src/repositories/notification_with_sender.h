#pragma once

#include "database/tables/notification_table.h"
#include "database/tables/user_table.h"

#include <optional>

// A notification row with the user row of its sender, when it has one that is stored.
struct NotificationWithSender {
    NotificationData notification;
    std::optional<UserData> sender;

    bool operator==(const NotificationWithSender &) const = default;
};
