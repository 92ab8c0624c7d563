#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A notification of the signed-in user.
struct UserNotification {
    QString id;
    QString user; // the recipient's user id
    NotificationType type = NotificationType::system;
    QString title;
    std::optional<QString> thumb;
    std::optional<QString> sender; // the sender's user id
    QString path; // the in-app route the notification opens
    bool read = false;
    QDateTime date;

    static UserNotification fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
