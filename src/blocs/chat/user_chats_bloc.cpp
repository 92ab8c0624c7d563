#include "blocs/chat/user_chats_bloc.h"

UserChatsBloc::UserChatsBloc()
    : Bloc(QStringLiteral("UserChatsBloc"), UserChatsState{})
{
    // Paging and the watch are not wired to the store yet; the events are accepted.
    on<UserChatsLoadMoreEvent>([](UserChatsLoadMoreEvent, Emitter) {}, EventMode::throttleDroppable);
    on<UserChatsWatchEvent>([](UserChatsWatchEvent, Emitter) {});
    on<UserChatsResetEvent>([](UserChatsResetEvent, Emitter out) { out(UserChatsState{}); });
}
