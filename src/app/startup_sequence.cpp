#include "app/startup_sequence.h"

#include "app/startup_steps.h"
#include "platform/app_log.h"

namespace {

// With a stored token the notifications and the socket start at once; any failure here is
// logged and start-up goes on (the user signs in again and the sign-in flow starts them).
QCoro::Task<> startWithStoredToken(StartupSteps &steps, AppLogger &log)
{
    try {
        const std::optional<QString> token = co_await steps.readTokenOrStopSockets();
        if (!token)
            co_return;
        co_await steps.resumeSession();
        co_await steps.initializeNotifications();
        log.debug(QStringLiteral("Service initialized, waiting for login to start"));
        co_await steps.pause(socketStartDelay);
        steps.startSockets();
    } catch (...) {
        log.error(QStringLiteral("Error initializing service: "), std::current_exception());
    }
}

} // namespace

QCoro::Task<bool> runStartup(StartupSteps &steps, AppLogger &log)
{
    try {
        co_await steps.ensureSingleInstance();
        steps.useDeviceLanguage();
        steps.loadConfiguration();
        // The configuration is in before anything is registered or created.
        steps.registerBlocs();
        steps.registerCubits();
        steps.registerServices();
    } catch (...) {
        log.error(QStringLiteral("main: start-up failed: "), std::current_exception());
        co_return false;
    }
    co_await startWithStoredToken(steps, log);
    log.debug(QStringLiteral("Current app version: ") + steps.appVersion());
    log.debug(QStringLiteral("Current locale: ") + steps.currentLanguageCode());
    try {
        steps.prepareWindow();
        steps.startErrorReportingAndRunRoot();
    } catch (...) {
        log.error(QStringLiteral("main: start-up failed: "), std::current_exception());
        co_return false;
    }
    co_return true;
}
