#pragma once

#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_row_delegate.h"
#include "models/public_user.h"

#include <QPixmap>

#include <functional>

// One result as the list shows it: the row's own copy of the user, with its current relation.
struct UserSearchRow {
    PublicUser user;

    bool operator==(const UserSearchRow &other) const
    {
        return user.id == other.user.id && user.name == other.user.name && user.username == other.user.username
            && user.thumb == other.user.thumb && user.connection == other.user.connection;
    }
};

struct UserSearchRows {
    static QString key(const UserSearchRow &row) { return row.user.id; }
    static QString accessibleText(const UserSearchRow &row);
};
using UserSearchModel = KeyedListModel<UserSearchRow, UserSearchRows>;

struct UserSearchRowLayout : RowLayout {
    QRect avatar;
    QString name;
    QRect nameRect;
    QString username;
    QRect usernameRect;
    QRect action; // empty for a blocked user
};

// Paints a search result: round picture, name, username and the relation's icon action (a hit
// area, none for a blocked user).
class UserSearchDelegate : public KeyedRowDelegate<UserSearchModel, UserSearchRowLayout>
{
public:
    static constexpr int actionArea = 1;
    using PictureSource = std::function<QPixmap(const QString &url)>;

    UserSearchDelegate(const UserSearchModel *model, PictureSource pictures, QObject *parent = nullptr);

protected:
    UserSearchRowLayout layOutRow(const UserSearchRow &row, int width,
                                  const QStyleOptionViewItem &option) const override;
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const UserSearchRow &row,
                  const UserSearchRowLayout &layout) const override;

private:
    PictureSource m_pictures;
};
