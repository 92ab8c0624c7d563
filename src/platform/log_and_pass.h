#pragma once

#include "platform/app_log.h"

#include <QString>

#include <exception>

// "Log and pass on": inside a catch block, writes the failure being handled to
// appLog() as context + its text, then throws it on unchanged.
//
//     } catch (...) {
//         logAndRethrow(QStringLiteral("MatchRepository: reading the match failed: "));
//     }
[[noreturn]] void logAndRethrow(const QString &context, AppLogger::Level level = AppLogger::Level::error);

// The same line for a failure that is handed on some other way (answered, wrapped,
// dropped). An empty context writes nothing.
void logFailure(const QString &context, std::exception_ptr error, AppLogger::Level level = AppLogger::Level::error);
