/*
 * Maps a catalogue game to and from JSON. Platforms are read and written as RAWG ids, so the order
 * of PlatformId does not affect this JSON.
 */
#include "models/game.h"

#include "models/json_read.h"

Game Game::fromJson(const QJsonObject &json)
{
    Game game;
    game.id = readId(json, "_id");
    game.name = readText(json, "name");
    game.slug = readText(json, "slug");
    // The integer RAWG id is separate from the backend's own text id under "_id".
    game.gameId = readInt(json, "gameId");
    game.background = readOptionalText(json, "background");
    game.screenshots = readTextList(json, "screenshots");
    game.description = readText(json, "description");
    game.platforms = readPlatformIdList(json, "platforms");
    return game;
}

OrderedJson Game::toOrderedJson() const
{
    OrderedJson json;
    json.insert("_id", id)
        .insert("name", name)
        .insert("slug", slug)
        .insert("gameId", gameId)
        .insert("background", jsonOrNull(background))
        .insert("screenshots", jsonArray(screenshots))
        .insert("description", description)
        .insert("platforms", jsonRawgIdArray(platforms));
    return json;
}
