#pragma once

#include "platform/app_log.h"

#include <QString>

#include <memory>

class ErrorReportingClient;
struct ErrorEvent;

// Attached to main's logger only: every line becomes a breadcrumb, and every error handed
// to the logger with its exception becomes an error event whose context describes a failed
// backend request when it was one. Plain lines at error level stay breadcrumbs.
class ErrorReportingObserver
{
public:
    static constexpr auto loggerName = "main";

    explicit ErrorReportingObserver(std::weak_ptr<ErrorReportingClient> client);

    void operator()(const AppLogger::Record &record) const;

    // The event of one recorded error (tag and context named after the logger).
    static ErrorEvent eventFor(const AppLogger::Record &record);

private:
    std::weak_ptr<ErrorReportingClient> m_client;
};
