/*
 * Maps a game and its number of matches to and from JSON, using the same five keys both ways.
 */
#include "models/game_with_match_count.h"

#include "models/json_read.h"

GameWithMatchCount GameWithMatchCount::fromJson(const QJsonObject &json)
{
    GameWithMatchCount game;
    game.id = readId(json, "_id");
    game.count = readInt(json, "count");
    game.name = readText(json, "name");
    // A game may lack a background; toOrderedJson passes the unset value through jsonOrNull.
    game.background = readOptionalText(json, "background");
    game.slug = readText(json, "slug");
    return game;
}

OrderedJson GameWithMatchCount::toOrderedJson() const
{
    OrderedJson json;
    json.insert("_id", id)
        .insert("count", count)
        .insert("name", name)
        .insert("background", jsonOrNull(background))
        .insert("slug", slug);
    return json;
}
