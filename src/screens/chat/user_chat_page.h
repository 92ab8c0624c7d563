#pragma once

#include "models/chat_user.h"
#include "screens/chat/chat_context.h"

#include <QWidget>

#include <optional>

class UserChatView;

// The page of "/user-chat": the chat with the partner the route names. Without one it shows
// nothing and, after its first frame, goes to "/" when it is still shown.
class UserChatPage final : public QWidget
{
    Q_OBJECT

public:
    UserChatPage(ChatContext context, std::optional<ChatUser> partner, QWidget *parent = nullptr);

    UserChatView *view() const { return m_view; }
    bool isReady() const { return m_view != nullptr; }

private:
    ChatContext m_context;
    UserChatView *m_view = nullptr;
};
