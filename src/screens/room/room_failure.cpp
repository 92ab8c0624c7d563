/*
 * Turns a failed room action into a log entry and, through report and reporting, into an error
 * report as well. The callbacks take an empty error string as success and do nothing.
 */
#include "screens/room/room_failure.h"

#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/log_and_pass.h"

#include <stdexcept>

namespace roomfailure {

void report(const QString &context, const QString &error)
{
    report(context, std::make_exception_ptr(std::runtime_error(error.toStdString())));
}

void report(const QString &context, std::exception_ptr error)
{
    // Logged before the reporter is called, so the failure is on record even when the reporter
    // throws.
    logFailure(context, error);
    try {
        errorReporter().reportUncaught(context, error);
    } catch (...) {
        // Reporting is best effort.
    }
}

RoomDone reporting(QString context)
{
    return [context](const QString &error) {
        if (!error.isEmpty())
            report(context, error);
    };
}

RoomDone logging(QString context)
{
    return [context](const QString &error) {
        if (!error.isEmpty())
            appLog().error(context + error);
    };
}

} // namespace roomfailure
