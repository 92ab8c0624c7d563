#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A friend (connection) request. Its JSON text is the tap payload of the
// connection-request desktop notification.
struct ConnectionRequest {
    QString sender;
    QString receiver;
    ConnectionRequestStatus status = ConnectionRequestStatus::pending;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString id; // "_id"

    static ConnectionRequest fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
