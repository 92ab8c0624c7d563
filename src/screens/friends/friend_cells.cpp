#include "screens/friends/friend_cells.h"

namespace {

// No user id holds a control character, so the progress cell's key is never a friend's.
const QString kProgressKey = QStringLiteral("\x01progress");

} // namespace

QString FriendCells::key(const FriendCell &cell)
{
    return cell.progress ? kProgressKey : cell.user.id;
}

QString FriendCells::accessibleText(const FriendCell &cell)
{
    return cell.progress ? QString() : cell.user.name + QStringLiteral(" @") + cell.user.username;
}

QList<FriendCell> friendCells(const QList<UserData> &friends, bool hasReachedMax)
{
    QList<FriendCell> cells;
    cells.reserve(friends.size() + 1);
    for (const UserData &user : friends)
        cells.append(FriendCell{user, false});
    if (!hasReachedMax)
        cells.append(FriendCell{UserData{}, true});
    return cells;
}
