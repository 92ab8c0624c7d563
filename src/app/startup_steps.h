#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// The operations start-up runs, one per step; AppStartupSteps is the program's own, tests
// hand in fakes that record the order.
class StartupSteps
{
public:
    virtual ~StartupSteps() = default;

    // A later instance ends the process inside this step.
    virtual QCoro::Task<> ensureSingleInstance() = 0;
    // Not awaited by start-up.
    virtual void useDeviceLanguage() = 0;
    // Fails when the configuration asset is missing or empty.
    virtual void loadConfiguration() = 0;
    virtual void registerBlocs() = 0;
    virtual void registerCubits() = 0;
    virtual void registerServices() = 0;
    // The stored token; with none the realtime service is stopped. Never fails.
    virtual QCoro::Task<std::optional<QString>> readTokenOrStopSockets() = 0;
    // A token is stored: the signed-in period of its user begins. Never fails.
    virtual QCoro::Task<> resumeSession() = 0;
    virtual QCoro::Task<> initializeNotifications() = 0;
    virtual QCoro::Task<> pause(std::chrono::milliseconds duration) = 0;
    // Starts the realtime connection without awaiting it.
    virtual void startSockets() = 0;
    virtual QString appVersion() const = 0;
    virtual QString currentLanguageCode() const = 0;
    // Shows the window centred at its minimum size or more (not awaited).
    virtual void prepareWindow() = 0;
    // Starts error reporting with SENTRY_DSN and puts the root view in place.
    virtual void startErrorReportingAndRunRoot() = 0;
};
