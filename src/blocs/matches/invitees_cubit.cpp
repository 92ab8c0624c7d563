/*
 * Keeps the list of invited users, with ids serving as identity when one is added or looked up.
 * Each change builds a new list and publishes it whole.
 */
#include "blocs/matches/invitees_cubit.h"

#include <algorithm>

namespace {

// Compares the displayed fields as well as the id, so a changed name or picture makes the states
// differ.
bool sameUser(const ChatUser &a, const ChatUser &b)
{
    return a.id == b.id && a.name == b.name && a.thumb == b.thumb && a.username == b.username;
}

} // namespace

bool InviteesState::operator==(const InviteesState &other) const
{
    // The form with both ends also returns false for lists of different length.
    return std::equal(users.begin(), users.end(), other.users.begin(), other.users.end(), sameUser);
}

InviteesCubit::InviteesCubit(InviteesState initial)
    : Bloc(QStringLiteral("InviteesCubit"), std::move(initial))
{
}

void InviteesCubit::add(const ChatUser &user)
{
    if (contains(user.id))
        return;
    // Built from an empty list to put the new user first: adding C to B, A gives C, B, A.
    InviteesState next;
    next.users << user << state().users;
    emitState(std::move(next));
}

void InviteesCubit::removeAt(qsizetype index)
{
    if (index < 0 || index >= state().users.size())
        return;
    InviteesState next = state();
    next.users.removeAt(index);
    emitState(std::move(next));
}

void InviteesCubit::clear()
{
    emitState(InviteesState{});
}

QStringList InviteesCubit::userIds() const
{
    QStringList ids;
    for (const ChatUser &user : state().users)
        ids << user.id;
    return ids;
}

bool InviteesCubit::contains(const QString &userId) const
{
    return std::any_of(state().users.begin(), state().users.end(),
                       [&userId](const ChatUser &user) { return user.id == userId; });
}
