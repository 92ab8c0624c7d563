#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// A chat message on its way out: the data of the command "chat:new_message".
struct OutgoingChatMessage {
    QString id; // a new UUID v4 per message, made by the sender
    QString conversation; // a friendship id for a user chat, a match id for a match chat
    QString content;
    ChatMessageType type = ChatMessageType::user; // travels as its code

    static OutgoingChatMessage fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
