#pragma once

#include "database/tables/chat_message_table.h"
#include "database/tables/user_table.h"

#include "models/json_write.h"

#include <QJsonObject>

// One entry of the local conversation list: the other participant, the number of unread
// messages (0 when the conversation has no state row) and the newest message.
struct LocalChatSummary {
    UserData user;
    qint64 unreadCount = 0;
    ChatMessageData message;

    friend bool operator==(const LocalChatSummary &a, const LocalChatSummary &b)
    {
        return a.unreadCount == b.unreadCount && a.user == b.user && a.message == b.message;
    }

    // {"user": the user row's JSON, "unreadCount": n, "message": the message row's JSON}.
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
};
