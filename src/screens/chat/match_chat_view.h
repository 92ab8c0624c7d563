#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class MatchRoomView;
class MessageList;
class MessagesBloc;
struct MatchData;
class QLabel;
class QStackedLayout;
class SocketsService;
class Spinner;

// The chat of one match on the match page: its messages with the players' avatars and names,
// older pages as the user scrolls back. It shares the process-wide MessagesBloc with any other
// match chat and shows only the rows of its own match.
class MatchChatView final : public QWidget
{
    Q_OBJECT

public:
    // me: the signed-in user's id. The match chat sends no read receipts, so it needs no sockets.
    MatchChatView(MessagesBloc *messages, QString matchId, QString me, QWidget *parent = nullptr);
    ~MatchChatView() override;

    // The chat of the match a room view shows, following its row: once the player is one of
    // the match's members (they joined), a chat the backend refused them loads.
    static MatchChatView *forRoom(MatchRoomView &view, MessagesBloc *messages);

    MessageList *list() const { return m_list; }
    // The match's row as the room shows it now.
    void setMatch(const MatchData &row);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void open();
    void refresh();
    void retranslate();

    // The session's holder, which a quit can end before the window that shows it.
    QPointer<MessagesBloc> m_messages;
    QString m_matchId;
    QString m_me;
    QStackedLayout *m_pages;
    QLabel *m_message;
    Spinner *m_spinner;
    MessageList *m_list;
};
