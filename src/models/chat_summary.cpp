/*
 * Maps a conversation-list entry to and from JSON, leaving the nested last message to ChatMessage.
 */
#include "models/chat_summary.h"

#include "models/json_read.h"

ChatSummary ChatSummary::fromJson(const QJsonObject &json)
{
    ChatSummary summary;
    // The entry's key is "_id", while the message inside it uses "id".
    summary.id = readId(json, "_id");
    summary.unreadCount = readInt(json, "unreadCount");
    summary.message = readModel<ChatMessage>(json, "message");
    return summary;
}

OrderedJson ChatSummary::toOrderedJson() const
{
    OrderedJson json;
    json.insert("_id", id).insert("unreadCount", unreadCount).insert("message", message.toOrderedJson());
    return json;
}
