#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

class AppLogger;
class StartupSteps;

// How long start-up waits after initialising notifications before it starts the socket.
inline constexpr std::chrono::milliseconds socketStartDelay{300};

// Runs start-up in its order. True when it went through; false when a step that must
// succeed failed: the failure is logged through the logger and no page is shown.
QCoro::Task<bool> runStartup(StartupSteps &steps, AppLogger &log);
