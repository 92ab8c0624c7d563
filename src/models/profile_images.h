/*
 * Carries two image strings as a plain value; both toJson and toJsonText go through toOrderedJson,
 * so their fields cannot drift apart.
 */
#pragma once

#include "models/json_write.h"

#include <QJsonObject>
#include <QString>

// The avatar URLs returned by an upload.
struct ProfileImages {
    QString thumb;
    QString image;

    static ProfileImages fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
