#pragma once

#include "database/tables/friendship_table.h"
#include "models/chat_user.h"
#include "screens/chat/chat_context.h"

#include <QWidget>

#include <memory>

class ChatUserHeader;
class MessagesBloc;
class SocketsService;
class UserChatInput;
class UserChatMessages;

// One open user chat: the partner's header, the message area and the input, over a
// MessagesBloc of its own, made with the column and closed with it.
class UserChatColumn final : public QWidget
{
    Q_OBJECT

public:
    UserChatColumn(const ChatUser &partner, const FriendshipData &friendship, const ChatContext &context,
                   QWidget *parent = nullptr);
    ~UserChatColumn() override;

    const ChatUser &partner() const { return m_partner; }
    QString conversation() const { return m_conversation; }
    MessagesBloc *messages() const { return m_messages.get(); }
    UserChatMessages *messageArea() const { return m_area; }
    UserChatInput *input() const { return m_input; }
    ChatUserHeader *header() const { return m_header; }

private:
    ChatUser m_partner;
    QString m_conversation;
    // Held here too: the page's context may let go of the connection before the widgets under
    // it, and the message area leaves its room through it on the way out.
    std::shared_ptr<SocketsService> m_sockets;
    std::unique_ptr<MessagesBloc> m_messages;
    ChatUserHeader *m_header;
    UserChatMessages *m_area;
    UserChatInput *m_input;
};
