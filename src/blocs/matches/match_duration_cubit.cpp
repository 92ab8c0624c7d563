/*
 * Holds the chosen match duration: setMinutes publishes the number as given, and reset publishes
 * 30.
 */
#include "blocs/matches/match_duration_cubit.h"

MatchDurationCubit::MatchDurationCubit(MatchDurationState initial)
    : Bloc(QStringLiteral("MatchDurationCubit"), initial)
{
}

void MatchDurationCubit::setMinutes(int minutes)
{
    emitState(MatchDurationState{minutes});
}

void MatchDurationCubit::reset()
{
    emitState(MatchDurationState{kDefaultMinutes});
}
