#pragma once

#include "models/chat_user.h"
#include "platform/bloc.h"

#include <QList>

// The users invited in the new-match form, in display order.
struct InviteesState {
    QList<ChatUser> users;

    bool operator==(const InviteesState &other) const;
};

class InviteesCubit final : public Bloc<InviteesState>
{
public:
    explicit InviteesCubit(InviteesState initial = InviteesState{});

    // No one invited (sign-out, a new form).
    void clear();
};
