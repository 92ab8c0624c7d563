#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// A change of a message's delivery status, sent as "chat:update_recipient_status"
// and received as "chat:message_recipient_update".
struct RecipientStatusUpdate {
    QString id; // the message's server id
    ChatMessageStatus status = ChatMessageStatus::sent;

    static RecipientStatusUpdate fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
