/*
 * Reads and writes an outgoing chat message, with both ids checked by readId; content may be
 * empty.
 */
#include "models/outgoing_chat_message.h"

#include "models/json_read.h"

OutgoingChatMessage OutgoingChatMessage::fromJson(const QJsonObject &json)
{
    OutgoingChatMessage message;
    message.id = readId(json, "id");
    message.conversation = readId(json, "conversation");
    message.content = readText(json, "content");
    // The number must first pass as a 32-bit integer, then be turned into a type; enumIndex gives
    // the number back when writing.
    message.type = chatMessageTypeFromInt(readInt(json, "type"));
    return message;
}

OrderedJson OutgoingChatMessage::toOrderedJson() const
{
    OrderedJson json;
    json.insert("id", id)
        .insert("conversation", conversation)
        .insert("content", content)
        .insert("type", enumIndex(type));
    return json;
}
