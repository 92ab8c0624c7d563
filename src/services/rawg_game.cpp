/*
 * Maps one game between RAWG's JSON and the struct in both directions; a missing image is written
 * as null, not left out.
 */
#include "services/rawg_game.h"

#include "models/json_read.h"

RawgGame RawgGame::fromJson(const QJsonObject &json)
{
    RawgGame game;
    game.name = readText(json, "name");
    game.id = readInt(json, "id");
    game.backgroundImage = readOptionalText(json, "background_image");
    return game;
}

OrderedJson RawgGame::toOrderedJson() const
{
    OrderedJson json;
    json.insert("name", name).insert("id", id).insert("background_image", jsonOrNull(backgroundImage));
    return json;
}
