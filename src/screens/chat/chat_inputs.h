#pragma once

#include "components/media/list_pictures.h"
#include "database/tables/match_table.h"
#include "database/tables/user_table.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class MentionPopup;
class MentionsInput;
class MessageComposer;
class QLabel;
class QStackedLayout;
class SendButton;
class SocketsService;
class UserRepository;

// The candidates for a typed "@word": usernames that contain the word, ignoring case, except
// one that equals it exactly.
QList<UserData> mentionMatches(const QList<UserData> &users, const QString &word);
// Who can be mentioned in a match: its players without me, then its owner unless that is me.
QStringList mentionCandidateIds(const MatchData &match, const QString &me);

// The input under a user chat: the field and the send button. A sent text leaves the field
// once its row is stored, never before; one send at a time.
class UserChatInput final : public QWidget
{
    Q_OBJECT

public:
    UserChatInput(SocketsService *sockets, QString conversation, QWidget *parent = nullptr);

    MessageComposer *composer() const { return m_composer; }
    void send();

private:
    QCoro::Task<> deliver(QString text);

    SocketsService *m_sockets;
    QString m_conversation;
    MessageComposer *m_composer;
    SendButton *m_send;
    bool m_sending = false;
};

// The input under a match chat: "Match ended" once the match is over, the join button for a
// user who is not in it, else the field with @mentions of the match's players (MentionsInput).
class MatchChatInput final : public QWidget
{
    Q_OBJECT

public:
    // joinButton makes the match page's join button (it reports the joined match itself).
    MatchChatInput(SocketsService *sockets, UserRepository *users, MatchData match, QString me,
                   std::function<QWidget *(QWidget *parent)> joinButton, QWidget *parent = nullptr);

    // The match changed (status, players): the input shows what fits it.
    void setMatch(const MatchData &match);
    // Where the mention suggestions' pictures come from; empty shows initials.
    void setPictureLoader(ListPictures::Loader loadImage);
    MessageComposer *composer() const { return m_composer; }
    MentionsInput *mentionsInput() const { return m_mentions; }
    MentionPopup *mentions() const;
    // The mention candidates, once loaded (tests).
    const QList<UserData> &candidates() const;
    void send();

private:
    QCoro::Task<> deliver(QString text);
    void retranslate();

    SocketsService *m_sockets;
    UserRepository *m_users;
    MatchData m_match;
    QString m_me;
    std::function<QWidget *(QWidget *)> m_makeJoinButton;
    QStackedLayout *m_pages;
    QLabel *m_ended;
    QWidget *m_joinSlot;
    QWidget *m_joinButton = nullptr;
    QWidget *m_fieldRow;
    MentionsInput *m_mentions;
    MessageComposer *m_composer;
    SendButton *m_send;
    bool m_sending = false;
};
