#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

// Handler of errors that escape a coroutine nobody awaits: logs the error
// and hands it to the error reporter. The process goes on.
void handleUncaughtError(const QString &context, std::exception_ptr error);

// Runs a task without awaiting it. Whatever escapes it goes to
// handleUncaughtError with the given context (usually the class name).
void spawn(QCoro::Task<> task, QString context);
