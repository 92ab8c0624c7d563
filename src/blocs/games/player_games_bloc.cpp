#include "blocs/games/player_games_bloc.h"

PlayerGamesBloc::PlayerGamesBloc()
    : Bloc(QStringLiteral("PlayerGamesBloc"), PlayerGamesState{})
{
    // Loading is not wired to the backend yet; the event is accepted.
    on<LoadPlayerGames>([](LoadPlayerGames, Emitter) {});
    on<ResetPlayerGames>([](ResetPlayerGames, Emitter out) { out(PlayerGamesState{}); });
}
