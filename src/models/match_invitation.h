#pragma once

#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The payload of the event "match:invitation".
struct MatchInvitation {
    QString name; // shown in the invitation's desktop notification
    QString url; // carried and written back, not used by the client
    QString match; // id of the match the user is invited to
    QString user; // id of the inviting user
    std::optional<QString> img; // without it the notification shows the game cover

    static MatchInvitation fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
