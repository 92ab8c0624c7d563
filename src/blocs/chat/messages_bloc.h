#pragma once

#include "blocs/common/bloc_status.h"
#include "platform/bloc.h"

// The messages of one conversation (the process-wide one serves the match chat).
struct MessagesState {
    BlocStatus status = BlocStatus::initial;

    bool operator==(const MessagesState &) const = default;
};

// Leaves the conversation: back to the initial state.
struct MessagesResetEvent {};

class MessagesBloc final : public Bloc<MessagesState>
{
public:
    MessagesBloc();
};
