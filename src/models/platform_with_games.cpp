/*
 * Reads and writes a platform with its games under the same two keys, so a key renamed in one
 * method must be renamed in the other.
 */
#include "models/platform_with_games.h"

#include "models/json_read.h"

PlatformWithGames PlatformWithGames::fromJson(const QJsonObject &json)
{
    PlatformWithGames entry;
    entry.platform = readInt(json, "platform");
    entry.games = readReadableModelList<GameWithMatchCount>(json, "games");
    return entry;
}

OrderedJson PlatformWithGames::toOrderedJson() const
{
    OrderedJson json;
    json.insert("platform", platform).insert("games", orderedJsonList(games));
    return json;
}
