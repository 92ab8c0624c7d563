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
    // One space between the lead-in and the match's title, whether the language's text ends in
    // one or not.
    QString lead = texts.invitationToMatch();
    while (!lead.isEmpty() && lead.back().isSpace())
        lead.chop(1);
    return lead + u' ' + row.notification.title;
}

QString NotificationRows::subtitle(const NotificationWithSender &row)
{
    if (!row.sender || row.sender->username.isEmpty())
        return {};
    return u'@' + row.sender->username;
}
