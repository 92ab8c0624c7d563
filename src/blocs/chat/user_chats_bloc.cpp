#include "blocs/chat/user_chats_bloc.h"

UserChatsBloc::UserChatsBloc(UserChatsState initial)
    : Bloc(QStringLiteral("UserChatsBloc"), std::move(initial))
{
    // Paging and the watch are not wired to the store yet; the events are accepted.
    on<UserChatsLoadMoreEvent>([](UserChatsLoadMoreEvent, Emitter) {}, EventMode::throttleDroppable);
    // A new watch replaces the running one.
    on<UserChatsWatchEvent>([](UserChatsWatchEvent, Emitter) {}, EventMode::restartable);
    // The watch goes on, and the unread count with it until its next delivery or a fetch
    // recomputes it: the side bar's badge does not blink to nothing on a reset.
    on<UserChatsResetEvent>([this](UserChatsResetEvent, Emitter out) {
        UserChatsState next;
        next.unreadChats = state().unreadChats;
        out(next);
    });
}
