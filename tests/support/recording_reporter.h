#pragma once

#include "platform/error_reporter.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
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

// An error reporter that keeps the context of each uncaught failure handed to it.
class UncaughtReporter final : public ErrorReporter
{
public:
    void reportHttpFailure(int, const QByteArray &, const QUrl &) override {}
    void reportUncaught(const QString &context, std::exception_ptr) override { contexts << context; }
    QStringList contexts;
};
