#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A game of the backend's catalogue.
struct Game {
    QString id;
    QString name;
    QString slug;
    int gameId = 0; // the game's RAWG id
    std::optional<QString> background;
    QStringList screenshots;
    QString description;
    QList<PlatformId> platforms; // travel as RAWG ids

    static Game fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
