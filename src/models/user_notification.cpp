/*
 * Converts a notification to and from JSON under one set of keys. The enum is written as its index
 * and the date as ISO text, while thumb and sender are optional in both directions.
 */
#include "models/user_notification.h"

#include "models/json_read.h"

UserNotification UserNotification::fromJson(const QJsonObject &json)
{
    UserNotification notification;
    notification.id = readId(json, "_id");
    notification.user = readId(json, "user");
    notification.type = readEnumMatching<NotificationType>(json, "type");
    notification.title = readText(json, "title");
    notification.thumb = readOptionalText(json, "thumb");
    notification.sender = readOptionalId(json, "sender");
    notification.path = readText(json, "path");
    notification.read = readBool(json, "read");
    notification.date = readDateTime(json, "date");
    return notification;
}

OrderedJson UserNotification::toOrderedJson() const
{
    OrderedJson json;
    // Every key is inserted whether or not its field has a value; jsonOrNull stands in for a thumb
    // or sender that is not set.
    json.insert("_id", id)
        .insert("user", user)
        .insert("type", enumIndex(type))
        .insert("title", title)
        .insert("thumb", jsonOrNull(thumb))
        .insert("sender", jsonOrNull(sender))
        .insert("path", path)
        .insert("read", read)
        .insert("date", isoDateText(date));
    return json;
}
