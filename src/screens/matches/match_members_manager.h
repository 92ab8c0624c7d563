#pragma once

#include "database/tables/match_table.h"
#include "screens/matches/match_details_parts.h"
#include "screens/matches/match_member_list.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;
class Spinner;

// The owner's "Manage users" tab: the joined players (never the signed-in user) with a block
// button each, then the blocked players with an unblock button each. A confirmed block or
// unblock moves the row at once; its toast waits for the backend's answer, which is stored;
// a refusal shows an error toast and puts the lists back as the stored row has them.
class MatchMembersManager : public QWidget
{
    Q_OBJECT

public:
    // confirm: asks the question of a block (true) or an unblock (false); empty: the dialog.
    using Confirm = std::function<QCoro::Task<bool>(QWidget *context, bool block)>;

    explicit MatchMembersManager(MatchDetailsParts parts, QWidget *parent = nullptr);

    void setMatch(const MatchData &match);
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    bool loading() const { return m_loading; }
    MatchMemberList *joinedList() const { return m_joined; }
    MatchMemberList *blockedList() const { return m_blocked; }
    QLabel *noJoined() const { return m_noJoined; }
    QLabel *noBlocked() const { return m_noBlocked; }

    QCoro::Task<> blockMatchMember(QString userId);
    QCoro::Task<> unblockMatchMember(QString userId);

    void retranslate();

private:
    QCoro::Task<> reload();
    QCoro::Task<> move(QString userId, bool block);
    void showLists();
    void setLoading(bool loading);

    MatchDetailsParts m_parts;
    Confirm m_confirm;
    std::optional<MatchData> m_match;
    QList<MatchMemberRow> m_joinedRows;
    QList<MatchMemberRow> m_blockedRows;
    QStackedLayout *m_stack;
    Spinner *m_spinner;
    QLabel *m_heading;
    QLabel *m_joinedHeading;
    QLabel *m_blockedHeading;
    MatchMemberList *m_joined;
    MatchMemberList *m_blocked;
    QLabel *m_noJoined;
    QLabel *m_noBlocked;
    bool m_loading = true;
    int m_generation = 0;
};
