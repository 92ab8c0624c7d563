#include "blocs/chat/messages_bloc.h"

MessagesBloc::MessagesBloc()
    : Bloc(QStringLiteral("MessagesBloc"), MessagesState{})
{
    on<MessagesResetEvent>([](MessagesResetEvent, Emitter out) { out(MessagesState{}); });
}
