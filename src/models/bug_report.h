/*
 * Holds a bug report as a plain value whose JSON object and JSON text both derive from
 * toOrderedJson.
 */
#pragma once

#include "models/enums.h"
#include "models/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The backend's record of a bug report.
struct BugReport {
    // The initial values matter for a report built in code; fromJson assigns all the fields.
    BugReportType type = BugReportType::appBug;
    QString user;
    QString description;
    QString media;
    QDateTime date;
    ReportStatus status = ReportStatus::open;
    QString id;

    static BugReport fromJson(const QJsonObject &json);
    OrderedJson toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    QByteArray toJsonText() const { return toOrderedJson().toJsonText(); }
};
