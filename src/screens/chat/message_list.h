#pragma once

#include "components/media/list_pictures.h"
#include "database/chat_message_with_user.h"
#include "screens/chat/message_delegate.h"

#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

class KeyedListView;
class SocketsService;

// The message list of a chat: newest at the bottom, bubbles grouped by sender and day, folded
// long texts, links that open, the bubble's Copy menu, the removal of a message the server
// refused ("Remove", or Delete on it). In a user chat, received messages still marked sent
// that are in view when the list settles are reported read.
class MessageList final : public QWidget
{
    Q_OBJECT

public:
    // sockets: where read receipts go (user chats only); null sends none.
    MessageList(MessageListKind kind, QString me, SocketsService *sockets, QWidget *parent = nullptr);

    // The holder's rows, newest first.
    void setMessages(const QList<ChatMessageWithUser> &newestFirst);
    // The holder has no older message: the list stops asking for them.
    void setEndReached(bool reached);
    // What "now" is for the day separators (tests).
    void setClock(std::function<QDateTime()> now);
    // How URLs are opened (tests); false when the system could not open it.
    void setUrlOpener(std::function<bool(const QUrl &)> opener);
    // Where the senders' pictures come from (the match chat's avatars); none: initials.
    void setPictureLoader(ListPictures::Loader loadImage);

    KeyedListView *view() const { return m_view; }
    const MessageListModel &model() const { return m_model; }
    MessageDelegate *delegate() const { return m_delegate; }

    // Opens the bubble menu of a row for a right click at a point of the viewport.
    void openMenu(const QString &key, QPoint viewportPoint);
    // The read receipts' check, as it runs when the list settles.
    void checkReadReceipts();

signals:
    // The user scrolled near the oldest loaded message.
    void olderWanted();
    void menuOpened(QWidget *menu);
    // The user removes an own message the server refused (its stored id).
    void removeFailedWanted(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void onHitArea(const QString &key, int area, const QString &value);
    void scheduleReceiptCheck();

    MessageListKind m_kind;
    QString m_me;
    SocketsService *m_sockets;
    QList<ChatMessageWithUser> m_messages;
    QSet<QString> m_expanded;
    MessageListModel m_model;
    MessageDelegate *m_delegate;
    KeyedListView *m_view;
    QTimer m_settle;
    std::function<QDateTime()> m_now;
    std::function<bool(const QUrl &)> m_openUrl;
    ListPictures *m_pictures = nullptr;
};
