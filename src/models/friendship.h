#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A friendship between two users.
struct Friendship {
    QDateTime createdAt;
    QString id;
    QString user1;
    QString user2;
    FriendshipStatus status = FriendshipStatus::broke; // anything but 0 on the wire reads as broke

    static Friendship fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
