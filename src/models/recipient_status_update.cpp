/*
 * Converts a status change to and from JSON. The status travels as its position in
 * ChatMessageStatus, so reordering that enum changes what a message means.
 */
#include "models/recipient_status_update.h"

#include "models/json_read.h"

RecipientStatusUpdate RecipientStatusUpdate::fromJson(const QJsonObject &json)
{
    RecipientStatusUpdate update;
    update.id = readId(json, "id");
    update.status = readEnumAtIndex<ChatMessageStatus>(json, "status");
    return update;
}

OrderedJson RecipientStatusUpdate::toOrderedJson() const
{
    OrderedJson json;
    json.insert("id", id).insert("status", enumIndex(status));
    return json;
}
