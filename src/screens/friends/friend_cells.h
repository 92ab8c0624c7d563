#pragma once

#include "components/lists/keyed_list_model.h"
#include "database/tables/user_table.h"

#include <QList>

// One cell of the friends grid: a friend's card, or the progress cell at the end while more
// friends can come.
struct FriendCell {
    UserData user; // empty for the progress cell
    bool progress = false;

    bool operator==(const FriendCell &) const = default;
};

struct FriendCells {
    static QString key(const FriendCell &cell);
    static QString accessibleText(const FriendCell &cell);
};
using FriendGridModel = KeyedListModel<FriendCell, FriendCells>;

// The holder's friends in its order, and the progress cell after them unless the end is reached.
QList<FriendCell> friendCells(const QList<UserData> &friends, bool hasReachedMax);
