#pragma once

#include "blocs/common/bloc_status.h"
#include "platform/bloc.h"

// The signed-in user's friends.
struct FriendshipsState {
    BlocStatus status = BlocStatus::initial;

    bool operator==(const FriendshipsState &) const = default;
};

// Back to the initial state (sign-out).
struct FriendshipsResetEvent {};

class FriendshipsBloc final : public Bloc<FriendshipsState>
{
public:
    FriendshipsBloc();
};
