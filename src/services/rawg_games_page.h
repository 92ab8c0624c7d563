#pragma once

#include "models/json_write.h"
#include "services/rawg_game.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A RAWG games reply as a whole, read strictly.
struct RawgGamesPage {
    int count = 0;
    std::optional<QString> next; // null on the last page
    QJsonValue previous = QJsonValue(QJsonValue::Undefined); // any value, or absent
    QList<RawgGame> results;
    QString seoTitle;
    QString seoDescription;
    QString seoKeywords;
    QString seoH1;
    bool noindex = false;
    bool nofollow = false;
    QString description;
    QStringList nofollowCollections;

    static RawgGamesPage fromJson(const QJsonObject &json);
    // The twelve keys in the order above.
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
};
