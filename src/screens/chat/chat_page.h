#pragma once

#include "models/chat_user.h"
#include "screens/chat/chat_context.h"

#include <QWidget>

#include <optional>

class AddFriendButton;
class AnimatedTitle;
class QLabel;
class QStackedLayout;
class UserChatView;
class UserChatsView;

// The page of "/chat": the conversations in a side panel and, beside them, the chosen one's
// chat ("Say hi" while none is). A partner in the route opens that chat at once. The round
// button leads to the friends page, where new conversations start.
class ChatPage final : public QWidget
{
    Q_OBJECT

public:
    ChatPage(ChatContext context, std::optional<ChatUser> partner, QWidget *parent = nullptr);

    void select(const ChatUser &partner);
    std::optional<ChatUser> selected() const { return m_selected; }
    UserChatsView *conversations() const { return m_conversations; }
    UserChatView *chatView() const { return m_chat; }
    QLabel *sayHi() const { return m_sayHi; }
    AddFriendButton *addFriendButton() const { return m_addFriend; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void placeButton();

    ChatContext m_context;
    std::optional<ChatUser> m_selected;
    QWidget *m_side;
    AnimatedTitle *m_title;
    UserChatsView *m_conversations;
    QStackedLayout *m_main;
    QLabel *m_sayHi;
    UserChatView *m_chat;
    AddFriendButton *m_addFriend;
};
