/*
 * Holds a game and its match count as a comparable value, with both JSON forms derived from
 * toOrderedJson.
 */
#pragma once

#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A game of one platform with its number of matches.
struct GameWithMatchCount {
    QString id;
    int count = 0;
    QString name;
    std::optional<QString> background;
    QString slug;

    static GameWithMatchCount fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }

    // Compares all five fields, so a changed count alone makes two entries differ.
    bool operator==(const GameWithMatchCount &) const = default;
};
