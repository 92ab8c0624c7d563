#pragma once

#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_list_view.h"
#include "components/media/list_pictures.h"
#include "models/public_user.h"

#include <QList>
#include <QString>

// One player in the details dialog's lists.
struct MatchMemberRow {
    QString id;
    QString name;
    QString username;
    QString thumb;

    static MatchMemberRow from(const PublicUser &user);
    bool operator==(const MatchMemberRow &) const = default;
};

struct MatchMemberRows {
    static QString key(const MatchMemberRow &row) { return row.id; }
    static QString accessibleText(const MatchMemberRow &row) { return row.name + QStringLiteral(" @") + row.username; }
};

using MatchMemberModel = KeyedListModel<MatchMemberRow, MatchMemberRows>;

// Players as painted rows: a round picture (the initials until it is there, or without one),
// the name and, under it, the user name; with an action, a button at the row's end (block or
// unblock) that a click or Enter on the row presses.
class MatchMemberList : public KeyedListView
{
    Q_OBJECT

public:
    enum class Action { none, block, unblock };
    static constexpr int kActionArea = 1;

    // loadImage: where the pictures come from; empty shows the initials only.
    explicit MatchMemberList(Action action = Action::none, ListPictures::Loader loadImage = {},
                             QWidget *parent = nullptr);

    void setMembers(const QList<MatchMemberRow> &members);
    QList<MatchMemberRow> members() const { return m_model.rows(); }
    const MatchMemberModel &memberModel() const { return m_model; }
    Action action() const { return m_action; }

    QSize sizeHint() const override;

signals:
    void actionRequested(const QString &userId);

private:
    Action m_action;
    MatchMemberModel m_model;
    ListPictures *m_pictures;
};
