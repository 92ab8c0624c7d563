/*
 * Chains the inserts on one OrderedJson; the header's toJson and toJsonText both build on the
 * result.
 */
#include "models/platform_games_state.h"

OrderedJson PlatformGamesState::toOrderedJson() const
{
    OrderedJson json;
    json.insert("platform", platform)
        .insert("games", orderedJsonList(games))
        .insert("page", page)
        .insert("status", enumIndex(status))
        .insert("hasReachedMax", hasReachedMax);
    return json;
}
