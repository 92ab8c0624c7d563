/*
 * Maps a chat message to and from its JSON object. The keys read and written must stay the same,
 * because text produced here is also read back as a notification payload.
 */
#include "models/chat_message.h"

#include "models/json_read.h"

ChatMessage ChatMessage::fromJson(const QJsonObject &json)
{
    ChatMessage message;
    message.id = readId(json, "id");
    // The fallbacks passed for status and type equal the members' own initial values.
    message.status = readEnumOr(json, "status", ChatMessageStatus::sent);
    message.content = readText(json, "content");
    message.type = readEnumOr(json, "type", ChatMessageType::user);
    message.conversation = readId(json, "conversation");
    message.creator = readId(json, "creator");
    message.date = readDateTime(json, "date");
    message.updatedAt = readOptionalDateTime(json, "updatedAt");
    return message;
}

OrderedJson ChatMessage::toOrderedJson() const
{
    OrderedJson json;
    // An unset updatedAt goes through jsonOrNull, so the conversion has a value for the key either
    // way.
    json.insert("id", id)
        .insert("status", enumIndex(status))
        .insert("content", content)
        .insert("type", enumIndex(type))
        .insert("conversation", conversation)
        .insert("creator", creator)
        .insert("date", isoDateText(date))
        .insert("updatedAt", jsonOrNull(updatedAt));
    return json;
}
