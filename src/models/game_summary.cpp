#include "models/game_summary.h"

#include "models/json_read.h"

GameSummary GameSummary::fromJson(const QJsonObject &json)
{
    GameSummary game;
    // A missing id is tolerated, a null one is not.
    if (json.contains(QLatin1String("_id")))
        game.id = readId(json, "_id");
    game.name = readText(json, "name");
    game.background = readOptionalText(json, "background");
    game.slug = readText(json, "slug");
    game.gameId = readInt(json, "gameId");
    return game;
}

OrderedJson GameSummary::toOrderedJson() const
{
    OrderedJson json;
    // A summary read without an id is written without one: an empty id is no id.
    if (!id.isEmpty())
        json.insert("_id", id);
    json.insert("name", name)
        .insert("background", jsonOrNull(background))
        .insert("slug", slug)
        .insert("gameId", gameId);
    return json;
}
