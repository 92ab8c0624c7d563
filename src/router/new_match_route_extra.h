#pragma once

#include "services/rawg_game.h"

// The extra of "/new/match": the chosen game and the RAWG id of its platform.
struct NewMatchRouteExtra {
    RawgGame game;
    int platformId = 0;
};
