#pragma once

#include "models/chat_message.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// An entry of the backend's conversation list, with its last message.
struct ChatSummary {
    QString id;
    int unreadCount = 0;
    ChatMessage message;

    static ChatSummary fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
