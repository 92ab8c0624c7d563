/*
 * The object holds the single-instance guard, the colour scheme and the root view from the step
 * that creates them until its own destruction, so it must live as long as the application runs.
 */
#pragma once

#include "app/startup_steps.h"

#include <QPointer>

#include <memory>

class AppRoot;
class AppWindow;
class DesktopColorScheme;
class SingleInstanceService;

// The program's own start-up steps, on the real services.
class AppStartupSteps final : public StartupSteps
{
public:
    explicit AppStartupSteps(AppWindow &window);
    // Defined in the .cpp file, where the classes held by unique_ptr are complete; an inline
    // default would not compile with the forward declarations above.
    ~AppStartupSteps() override;

    QCoro::Task<> ensureSingleInstance() override;
    void useDeviceLanguage() override;
    void loadConfiguration() override;
    void registerBlocs() override;
    void registerCubits() override;
    void registerServices() override;
    QCoro::Task<std::optional<QString>> readTokenOrStopSockets() override;
    QCoro::Task<> resumeSession() override;
    QCoro::Task<> initializeNotifications() override;
    QCoro::Task<> pause(std::chrono::milliseconds duration) override;
    void startSockets() override;
    QString appVersion() const override;
    QString currentLanguageCode() const override;
    void prepareWindow() override;
    void startErrorReportingAndRunRoot() override;

private:
    // Not owned: it becomes null if the window is destroyed first.
    QPointer<AppWindow> m_window;
    std::unique_ptr<SingleInstanceService> m_guard;
    std::unique_ptr<DesktopColorScheme> m_colorScheme;
    // Declared after the guard and the colour scheme, so it is destroyed before them: it is given
    // references to both.
    std::unique_ptr<AppRoot> m_root;
    // The reset page a first start was given a link to, or none.
    std::optional<QString> m_startLocation;
};
