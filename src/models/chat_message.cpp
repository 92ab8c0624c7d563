#include "models/chat_message.h"

#include "models/json_read.h"

ChatMessage ChatMessage::fromJson(const QJsonObject &json)
{
    ChatMessage message;
    message.id = readText(json, "id");
    message.status = readEnumOr(json, "status", ChatMessageStatus::sent);
    message.content = readText(json, "content");
    message.type = readEnumOr(json, "type", ChatMessageType::user);
    message.conversation = readText(json, "conversation");
    message.creator = readText(json, "creator");
    message.date = readDateTime(json, "date");
    message.updatedAt = readOptionalDateTime(json, "updatedAt");
    return message;
}

OrderedJson ChatMessage::toOrderedJson() const
{
    OrderedJson json;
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
