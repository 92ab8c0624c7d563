#pragma once

#include "components/feedback/modal_barrier.h"
#include "database/tables/game_table.h"
#include "database/tables/match_table.h"
#include "screens/matches/match_details_parts.h"

#include <QImage>
#include <QPointer>

class CancelMatchButton;
class EditMatchForm;
class MatchInfoTab;
class MatchMembersList;
class MatchMembersManager;
class QStackedWidget;
class QTabBar;

// The match's details over the blurred window. The owner gets three tabs: Details, Edit match
// (while the match waits or runs, with Cancel match unless it is cancelled) and Manage users;
// everyone else the details beside the joined players. While open it follows the selected
// match of the match page.
class MatchDetailsDialog : public ModalBarrier
{
    Q_OBJECT

public:
    MatchDetailsDialog(MatchDetailsParts parts, MatchData match, GameData game, QWidget *parent = nullptr);

    bool isOwner() const { return m_owner; }
    QSize cardSize() const;

    // The owner's parts (null for everyone else), and everyone else's list.
    QTabBar *tabs() const { return m_tabs; }
    QStringList tabTitles() const;
    void showTab(int index);
    MatchInfoTab *infoTab() const { return m_info; }
    EditMatchForm *editForm() const { return m_edit; }
    CancelMatchButton *cancelButton() const { return m_cancel; }
    MatchMembersManager *manager() const { return m_manager; }
    MatchMembersList *membersList() const { return m_members; }

    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void setRows(const MatchData &match, const GameData &game);
    void placeOwnCard();

    MatchDetailsParts m_parts;
    MatchData m_match;
    GameData m_game;
    bool m_owner;
    bool m_editTab = false;
    QImage m_backdrop;
    QWidget *m_box = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    MatchInfoTab *m_info = nullptr;
    EditMatchForm *m_edit = nullptr;
    CancelMatchButton *m_cancel = nullptr;
    MatchMembersManager *m_manager = nullptr;
    MatchMembersList *m_members = nullptr;
};
