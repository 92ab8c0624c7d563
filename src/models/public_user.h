#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// Another user as the signed-in user sees it.
struct PublicUser {
    QString id;
    QString name;
    QString username;
    QString thumb;
    QString image;
    ConnectionStatus connection = ConnectionStatus::none; // the signed-in user's relation to this user
    SubscriptionStatus subscriptionStatus = SubscriptionStatus::free;

    static PublicUser fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
