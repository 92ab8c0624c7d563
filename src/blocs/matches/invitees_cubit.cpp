#include "blocs/matches/invitees_cubit.h"

#include <algorithm>

namespace {

bool sameUser(const ChatUser &a, const ChatUser &b)
{
    return a.id == b.id && a.name == b.name && a.thumb == b.thumb && a.username == b.username;
}

} // namespace

bool InviteesState::operator==(const InviteesState &other) const
{
    return std::equal(users.begin(), users.end(), other.users.begin(), other.users.end(), sameUser);
}

InviteesCubit::InviteesCubit(InviteesState initial)
    : Bloc(QStringLiteral("InviteesCubit"), std::move(initial))
{
}

void InviteesCubit::clear()
{
    emitState(InviteesState{});
}
