#include "blocs/matches/matches_bloc.h"

MatchesBloc::MatchesBloc()
    : Bloc(QStringLiteral("MatchesBloc"), MatchesState{})
{
    on<ResetMatches>([](ResetMatches, Emitter out) { out(MatchesState{}); });
}
