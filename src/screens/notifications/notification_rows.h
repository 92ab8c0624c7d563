#pragma once

#include "components/lists/keyed_list_model.h"
#include "repositories/notification_with_sender.h"

// Rows of the notification lists: keyed by the notification's id.
struct NotificationRows {
    static QString key(const NotificationWithSender &row) { return row.notification.id; }
    // The tile's title and subtitle, in the current language.
    static QString accessibleText(const NotificationWithSender &row);
    // A request is answered in a dialog; everything else is an invitation-like tile that opens
    // its match and can be swiped away.
    static bool isRequest(const NotificationWithSender &row);
    static QString title(const NotificationWithSender &row);
    // "@" and the sender's username; empty without a stored sender.
    static QString subtitle(const NotificationWithSender &row);
};

using NotificationListModel = KeyedListModel<NotificationWithSender, NotificationRows>;
