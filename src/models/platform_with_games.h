#pragma once

#include "models/game_with_match_count.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>

// A platform of the signed-in player with the games played on it.
struct PlatformWithGames {
    int platform = 0; // RAWG platform id
    QList<GameWithMatchCount> games;

    static PlatformWithGames fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
