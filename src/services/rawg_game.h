#pragma once

#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One game of a RAWG reply.
struct RawgGame {
    QString name;
    int id = 0; // the game's RAWG id
    std::optional<QString> backgroundImage; // "background_image"

    static RawgGame fromJson(const QJsonObject &json);
    // "name", "id", "background_image".
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
};
