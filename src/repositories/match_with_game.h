#pragma once

#include "database/tables/game_table.h"
#include "database/tables/match_table.h"

// A match row with the row of its game (the game whose id is the match's game column).
struct MatchWithGame {
    MatchData match;
    GameData game;

    bool operator==(const MatchWithGame &) const = default;
};
