/*
 * Writes a failure to the log at the chosen level; logAndRethrow then throws the same exception
 * on.
 */
#include "platform/log_and_pass.h"

void logAndRethrow(const QString &context, AppLogger::Level level)
{
    // Null outside a catch block, and rethrow_exception must not be given null, so call this only
    // while an exception is being handled.
    const std::exception_ptr error = std::current_exception();
    logFailure(context, error, level);
    std::rethrow_exception(error);
}

void logFailure(const QString &context, std::exception_ptr error, AppLogger::Level level)
{
    if (context.isEmpty())
        return;
    switch (level) {
    case AppLogger::Level::debug: appLog().debug(context + describeException(error)); break;
    case AppLogger::Level::info: appLog().info(context + describeException(error)); break;
    case AppLogger::Level::warning: appLog().warning(context + describeException(error)); break;
    // Error lines keep the failure apart, for the error reporter's observer.
    case AppLogger::Level::error: appLog().error(context, error); break;
    }
}
