#pragma once

#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// The payload of the event "match:match_ready".
struct MatchReadyPayload {
    QString title; // the match's title
    QString match; // id of the match that is now running

    static MatchReadyPayload fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
