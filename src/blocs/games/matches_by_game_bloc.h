#pragma once

#include "blocs/common/bloc_status.h"
#include "platform/bloc.h"

// The matches of one game on one platform. Sign-out leaves it as it is.
struct MatchesByGameState {
    BlocStatus status = BlocStatus::initial;

    bool operator==(const MatchesByGameState &) const = default;
};

class MatchesByGameBloc final : public Bloc<MatchesByGameState>
{
public:
    MatchesByGameBloc();
};
