/*
 * Holds the profile as a plain value whose members have usable defaults. The three output methods
 * share one path: toJson and toJsonText both convert what toOrderedJson returns.
 */
#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The signed-in user's profile.
struct UserProfile {
    QString id;
    QString name;
    QString username;
    QString email;
    QList<int> platforms; // RAWG platform ids
    QString image;
    QString thumb;
    int notifications = 0;
    UserAvailability availability = UserAvailability::everyone;
    SubscriptionStatus subscriptionStatus = SubscriptionStatus::free;

    static UserProfile fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
