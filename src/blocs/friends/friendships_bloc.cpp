#include "blocs/friends/friendships_bloc.h"

FriendshipsBloc::FriendshipsBloc()
    : Bloc(QStringLiteral("FriendshipsBloc"), FriendshipsState{})
{
    on<FriendshipsResetEvent>([](FriendshipsResetEvent, Emitter out) { out(FriendshipsState{}); });
}
