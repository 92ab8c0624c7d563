#include "screens/notifications/notification_rows.h"

#include "components/i18n/language_follower.h"

QString NotificationRows::accessibleText(const NotificationWithSender &row)
{
    const QString sub = subtitle(row);
    return sub.isEmpty() ? title(row) : title(row) + u' ' + sub;
}

bool NotificationRows::isRequest(const NotificationWithSender &row)
{
    return row.notification.type == NotificationType::request;
}

QString NotificationRows::title(const NotificationWithSender &row)
{
    const auto &texts = appTexts().notifications();
    if (isRequest(row))
        return texts.connectionRequest(row.notification.title);
    return texts.invitationToMatch() + u' ' + row.notification.title;
}

QString NotificationRows::subtitle(const NotificationWithSender &row)
{
    if (!row.sender || row.sender->username.isEmpty())
        return {};
    return u'@' + row.sender->username;
}
