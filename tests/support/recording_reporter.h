#pragma once

#include "platform/error_reporter.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

// An error reporter that keeps the HTTP failures handed to it.
class RecordingReporter final : public ErrorReporter
{
public:
    struct Report {
        int status;
        QByteArray data;
        QUrl url;
    };
    void reportHttpFailure(int status, const QByteArray &data, const QUrl &url) override
    {
        reports.append(Report{status, data, url});
    }
    void reportUncaught(const QString &, std::exception_ptr) override {}
    QList<Report> reports;
};
