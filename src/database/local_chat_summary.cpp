/*
 * Builds the JSON by nesting both rows' own JSON around the unread count.
 */
#include "database/local_chat_summary.h"

OrderedJson LocalChatSummary::toOrderedJson() const
{
    OrderedJson json;
    json.insert("user", user.toOrderedJson());
    json.insert("unreadCount", QJsonValue(unreadCount));
    json.insert("message", message.toOrderedJson());
    return json;
}
