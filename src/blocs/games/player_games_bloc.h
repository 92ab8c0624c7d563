#pragma once

#include "models/platform_games_state.h"
#include "platform/bloc.h"

#include <QList>

#include <memory>

// The signed-in player's games, one list per platform. Pages change a platform's object in
// place, so states compare the platforms by identity and tell pages apart by updatedAt.
struct PlayerGamesState {
    QList<std::shared_ptr<PlatformGamesState>> platforms; // in the backend's order
    qint64 updatedAt = 0; // ms since the epoch of the last page handled; 0 when none was

    bool operator==(const PlayerGamesState &) const = default;
};

// Loads the platforms the player has games on.
struct LoadPlayerGames {};
// Back to no platforms (sign-out, pull-to-refresh).
struct ResetPlayerGames {};

class PlayerGamesBloc final : public Bloc<PlayerGamesState>
{
public:
    PlayerGamesBloc();
};
