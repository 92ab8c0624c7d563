/*
 * Turns a notification row into the title and picture address for its tile, the address empty
 * without a thumb.
 */
#include "screens/notifications/connection_request_tile.h"

#include "components/i18n/language_follower.h"

QString ConnectionRequestTile::title(const NotificationWithSender &row)
{
    return appTexts().notifications().connectionRequest(row.notification.title);
}

QString ConnectionRequestTile::pictureUrl(const NotificationWithSender &row)
{
    return row.notification.thumb.value_or(QString());
}
