#include "blocs/games/matches_by_game_bloc.h"

MatchesByGameBloc::MatchesByGameBloc()
    : Bloc(QStringLiteral("MatchesByGameBloc"), MatchesByGameState{})
{
}
