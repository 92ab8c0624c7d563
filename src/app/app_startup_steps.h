#pragma once

#include "app/startup_steps.h"

#include <QPointer>

class AppWindow;

// The program's own start-up steps, on the real services.
class AppStartupSteps final : public StartupSteps
{
public:
    explicit AppStartupSteps(AppWindow &window);

    QCoro::Task<> ensureSingleInstance() override;
    void useDeviceLanguage() override;
    void loadConfiguration() override;
    void registerBlocs() override;
    void registerCubits() override;
    void registerServices() override;
    QCoro::Task<std::optional<QString>> readTokenOrStopSockets() override;
    QCoro::Task<> initializeNotifications() override;
    QCoro::Task<> pause(std::chrono::milliseconds duration) override;
    void startSockets() override;
    QString appVersion() const override;
    QString currentLanguageCode() const override;
    void prepareWindow() override;
    void startErrorReportingAndRunRoot() override;

private:
    QPointer<AppWindow> m_window;
};
