#pragma once

#include <QString>
#include <QWidget>

class MessageList;
class MessagesBloc;
class QLabel;
class QStackedLayout;
class SocketsService;
class Spinner;

// The message area of a user chat over the column's private MessagesBloc. While it lives the
// conversation is the socket's current room (its messages raise no desktop notice) and its
// rows are watched; scrolling near the oldest loaded message fetches the page before it.
class UserChatMessages final : public QWidget
{
    Q_OBJECT

public:
    // room: the conversation (the friendship's id); me: the signed-in user's id.
    UserChatMessages(MessagesBloc *messages, QString room, QString me, SocketsService *sockets,
                     QWidget *parent = nullptr);
    ~UserChatMessages() override;

    MessageList *list() const { return m_list; }
    // Which is shown (tests): "progress", "error", "empty" or "list".
    QString shown() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void retranslate();

    MessagesBloc *m_messages;
    QString m_room;
    SocketsService *m_sockets;
    QStackedLayout *m_pages;
    Spinner *m_spinner;
    QLabel *m_error;
    QLabel *m_empty;
    MessageList *m_list;
};
