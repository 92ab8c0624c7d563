#pragma once

#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// An entry of the latest-games list.
struct GameSummary {
    QString id; // "" when the backend leaves the key out
    QString name;
    std::optional<QString> background;
    QString slug;
    int gameId = 0;

    static GameSummary fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
