#pragma once

#include "database/tables/match_table.h"
#include "screens/matches/match_member_list.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class MatchDetailsColumn;
class NetworkImageCache;
class QBoxLayout;
class QLabel;
class QStackedLayout;
class Spinner;
class UserService;

// What everyone but the owner sees in the details dialog: the match's details and its owner
// beside the joined players when wider than 500 px, stacked below that. The players are looked
// up again whenever the stored row changes.
class MatchMembersList : public QWidget
{
    Q_OBJECT

public:
    // loadImage: the joined players' pictures; empty shows their initials.
    MatchMembersList(std::shared_ptr<UserService> users, std::shared_ptr<NetworkImageCache> images,
                     ListPictures::Loader loadImage = {}, QWidget *parent = nullptr);

    void setMatch(const MatchData &match);

    bool loading() const { return m_loading; }
    bool sideBySide() const { return m_sideBySide; }
    MatchDetailsColumn *details() const { return m_details; }
    MatchMemberList *members() const { return m_members; }
    QLabel *noMembers() const { return m_noMembers; }

    void retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> load(MatchData match);
    void setLoading(bool loading);
    void arrange();

    std::shared_ptr<UserService> m_users;
    std::optional<MatchData> m_match;
    QStackedLayout *m_stack;
    Spinner *m_spinner;
    QWidget *m_content;
    QBoxLayout *m_columns;
    QWidget *m_rule;
    QWidget *m_stackedRule;
    MatchDetailsColumn *m_details;
    QLabel *m_membersHeading;
    MatchMemberList *m_members;
    QLabel *m_noMembers;
    bool m_loading = true;
    bool m_sideBySide = true;
    int m_generation = 0;
};
