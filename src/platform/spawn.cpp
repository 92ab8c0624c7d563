#include "platform/spawn.h"

#include "platform/app_log.h"
#include "platform/error_reporter.h"

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, QString context)
{
    try {
        co_await std::move(task);
    } catch (...) {
        handleUncaughtError(context, std::current_exception());
    }
}

} // namespace

void handleUncaughtError(const QString &context, std::exception_ptr error)
{
    appLog().error(context + QStringLiteral(": uncaught error: "), error);
    try {
        errorReporter().reportUncaught(context, error);
    } catch (...) {
        // Reporting is best effort.
    }
}

void spawn(QCoro::Task<> task, QString context)
{
    // The guard coroutine starts at once and frees itself when it finishes.
    guarded(std::move(task), std::move(context));
}
