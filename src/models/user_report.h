#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The backend's record of a report against a user.
struct UserReport {
    ReportType type = ReportType::spam;
    QString user; // the reporting user's id
    QString to; // the reported user's id
    QString description;
    QString media;
    QDateTime date;
    int status = 0;
    QString id;

    static UserReport fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
