#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One chat message as the backend sends it. Its JSON text is also the payload
// of the message's desktop notification.
struct ChatMessage {
    QString id; // the key is "id", without underscore
    ChatMessageStatus status = ChatMessageStatus::sent;
    QString content;
    ChatMessageType type = ChatMessageType::user;
    QString conversation;
    QString creator; // the author's user id
    QDateTime date;
    std::optional<QDateTime> updatedAt;

    static ChatMessage fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
