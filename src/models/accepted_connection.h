#pragma once

#include "models/connection_request.h"
#include "models/friendship.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// The payload of "user:request_accepted". Its JSON text is the tap payload of
// the accepted-connection desktop notification.
struct AcceptedConnection {
    Friendship friendship; // the new friendship
    ConnectionRequest request; // the request that was accepted

    static AcceptedConnection fromJson(const QJsonObject &json);
    // Text that is not JSON, or JSON that is not an object, throws ModelFormatError.
    static AcceptedConnection fromJsonString(const QString &text);

    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
    QString toJsonString() const { return QString::fromUtf8(toJsonText()); }
};
