#pragma once

#include "platform/app_log.h"
#include "platform/log_and_pass.h"

#include <QString>

#include <exception>

// Log lines of the repositories: "ClassName: what happened: " + the error.
namespace repolog {

inline QString context(const char *className, const QString &what)
{
    return QLatin1String(className) + QStringLiteral(": ") + what + QStringLiteral(": ");
}

inline void failure(const char *className, const QString &what, std::exception_ptr error)
{
    logFailure(context(className, what), error);
}

// Log and pass on, inside a catch block.
[[noreturn]] inline void rethrow(const char *className, const QString &what)
{
    logAndRethrow(context(className, what));
}

inline void debug(const char *className, const QString &text)
{
    appLog().debug(QLatin1String(className) + QStringLiteral(": ") + text);
}

} // namespace repolog
