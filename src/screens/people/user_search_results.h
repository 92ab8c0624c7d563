#pragma once

#include "components/lists/keyed_list_view.h"
#include "models/public_user.h"
#include "screens/people/user_search_delegate.h"
#include "screens/people/people_context.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>

class LiveConnectionAction;
class UserSearchDelegate;

// The users a search found, in the reply's order: picture, name, username and the icon action
// of the relation, which each row's LiveConnectionAction keeps current. A click on the action
// (or Enter on a row) does what the action does.
class UserSearchResults : public KeyedListView
{
    Q_OBJECT

public:
    explicit UserSearchResults(PeopleContext people, QWidget *parent = nullptr);

    // New rows: each owns a copy of its user and follows the connection events.
    void setUsers(const QList<PublicUser> &users);
    const UserSearchModel &model() const { return m_model; }
    LiveConnectionAction *actionOf(const QString &userId) const;
    void press(const QString &userId);
    void retranslate();

private:
    void showRows();
    QPixmap picture(const QString &url);
    QCoro::Task<> loadPicture(QString url);

    PeopleContext m_people;
    UserSearchModel m_model;
    UserSearchDelegate *m_delegate;
    QList<LiveConnectionAction *> m_actions;
    QHash<QString, QPixmap> m_pictures;
    QSet<QString> m_loading;
};
