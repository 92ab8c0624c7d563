/*
 * Builds the words of a notification tile, handing the title to one of two tile classes by the
 * type test in isRequest, so a type other than request gets the invitation title.
 */
#include "screens/notifications/notification_rows.h"

#include "components/i18n/language_follower.h"
#include "screens/notifications/connection_request_tile.h"
#include "screens/notifications/match_invitation_tile.h"

QString NotificationRows::accessibleText(const NotificationWithSender &row)
{
    const QString sub = subtitle(row);
    // Without a subtitle the title stands alone, so no trailing space is left.
    return sub.isEmpty() ? title(row) : title(row) + u' ' + sub;
}

bool NotificationRows::isRequest(const NotificationWithSender &row)
{
    return row.notification.type == NotificationType::request;
}

QString NotificationRows::title(const NotificationWithSender &row)
{
    return isRequest(row) ? ConnectionRequestTile::title(row) : MatchInvitationTile::title(row);
}

QString NotificationRows::subtitle(const NotificationWithSender &row)
{
    if (!row.sender || row.sender->username.isEmpty())
        return {};
    return u'@' + row.sender->username;
}
