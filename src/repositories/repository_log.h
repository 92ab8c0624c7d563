#pragma once

#include "platform/app_log.h"

#include <QString>

#include <exception>

// Log lines of the repositories: "ClassName: what happened: " + the error.
namespace repolog {

inline void failure(const char *className, const QString &what, std::exception_ptr error)
{
    appLog().error(QLatin1String(className) + QStringLiteral(": ") + what + QStringLiteral(": "), error);
}

inline void debug(const char *className, const QString &text)
{
    appLog().debug(QLatin1String(className) + QStringLiteral(": ") + text);
}

} // namespace repolog
