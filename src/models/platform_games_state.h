#pragma once

#include "models/enums.h"
#include "models/game_with_match_count.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>

// State of the games-per-platform list. Written only (for logs and
// inspection); nothing reads it back. The status is written as its index.
struct PlatformGamesState {
    int platform = 0; // RAWG platform id
    QList<GameWithMatchCount> games;
    int page = 0;
    PlatformGamesStatus status = PlatformGamesStatus::initial;
    bool hasReachedMax = false; // no further page

    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
