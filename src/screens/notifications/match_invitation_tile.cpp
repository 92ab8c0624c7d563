#include "screens/notifications/match_invitation_tile.h"

#include "components/i18n/language_follower.h"
#include "services/rawg_service.h"

QString MatchInvitationTile::title(const NotificationWithSender &row)
{
    // One space between the lead-in and the match's title, whether the language's text ends in
    // one or not.
    QString lead = appTexts().notifications().invitationToMatch();
    while (!lead.isEmpty() && lead.back().isSpace())
        lead.chop(1);
    return lead + u' ' + row.notification.title;
}

QString MatchInvitationTile::pictureUrl(const NotificationWithSender &row)
{
    const QString thumb = row.notification.thumb.value_or(QString());
    return thumb.isEmpty() ? QString() : cropRawgImageUrl(thumb);
}
