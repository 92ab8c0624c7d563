#pragma once

#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// A user as the chat pages, chat notification taps and the invite search show it.
struct ChatUser {
    QString id;
    QString name;
    QString thumb;
    QString username;

    static ChatUser fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
