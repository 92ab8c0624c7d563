#pragma once

#include "database/tables/chat_message_table.h"
#include "database/tables/user_table.h"

// A chat message row with the user row of its creator. It has no JSON form.
struct ChatMessageWithUser {
    ChatMessageData message;
    UserData user;

    friend bool operator==(const ChatMessageWithUser &a, const ChatMessageWithUser &b)
    {
        return a.message == b.message && a.user == b.user;
    }
};
