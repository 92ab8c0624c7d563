#pragma once

#include "blocs/common/bloc_status.h"
#include "platform/bloc.h"

// The signed-in user's conversations.
struct UserChatsState {
    BlocStatus status = BlocStatus::initial;
    int unreadChats = 0; // conversations whose latest message is the partner's and unread

    bool operator==(const UserChatsState &) const = default;
};

// Loads the next page of conversations; its flag is not used.
struct UserChatsLoadMoreEvent {
    bool refresh = true;
};
// Starts (or restarts) the live watch of the stored conversations.
struct UserChatsWatchEvent {};
// Back to the initial status (sign-out); the unread count is kept.
struct UserChatsResetEvent {};

class UserChatsBloc final : public Bloc<UserChatsState>
{
public:
    explicit UserChatsBloc(UserChatsState initial = {});
};
