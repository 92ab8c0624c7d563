#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// A scheduled match: players meeting to play one game on one platform at a set time.
struct Match {
    QString id;
    QString game; // backend id of the Game
    PlatformId platform = PlatformId::pc; // travels as its RAWG id
    QDateTime date; // start time, held in local time
    QString user; // the owner's user id
    QStringList inviteds;
    QString title;
    QString description;
    int duration = 0; // minutes
    QStringList joined;
    bool isPrivate = false; // "private"
    std::optional<QString> tournament;
    MatchStatus status = MatchStatus::waiting;
    QDateTime createdAt;
    bool lanEnabled = false; // the match offers the virtual LAN
    QStringList blockedUsers;
    std::optional<QDateTime> updatedAt;

    static Match fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
