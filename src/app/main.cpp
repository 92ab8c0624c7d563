#include "app/app_scroll_behavior.h"
#include "app/app_startup_steps.h"
#include "app/app_window.h"
#include "app/composition_root.h"
#include "app/first_paint_stamp.h"
#include "app/main_logger.h"
#include "app/quit_on_signal.h"
#include "app/startup_preload.h"
#include "app/startup_sequence.h"
#include "components/style/app_theme.h"
#include "platform/spawn.h"
#include "router/app_router.h"
#include "router/auth_redirect.h"
#include "router/router.h"
// The test wiring: the test-only libraries, linked only into a build for the tests.
#ifdef TERVALIN_AUTOMATION_HOOK
#include "testing/automation/automation_hook.h"
#endif
#ifdef TERVALIN_TEST_OVERRIDES
#include "testing/room/scripted_room_sources.h"
#endif

#include <QApplication>
#include <QStackedWidget>

namespace {

QCoro::Task<> startApplication(AppStartupSteps &steps)
{
    const bool started = co_await runStartup(steps, mainLogger());
    if (!started) {
        // Queued: start-up may fail before the event loop runs.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

void installTestStandIns()
{
#ifdef TERVALIN_TEST_OVERRIDES
    scriptedroom::installFromEnvironment();
#endif
}

void startAutomationHook([[maybe_unused]] QObject *parent)
{
#ifdef TERVALIN_AUTOMATION_HOOK
    // The reset page's location carries a token that sets the password: it stays out of replies.
    AutomationHook *hook
        = AutomationHook::startFromEnvironment(parent, [] { return redactLocation(appRouter().location()); });
    if (hook)
        hook->setNavigator([](const QString &location) { appRouter().push(location); });
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    StartupPreload preload;
    QApplication app(argc, argv);
    preload.applicationReady();
    QApplication::setApplicationName(QStringLiteral("Tervalin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tervalin"));
    QApplication::setApplicationVersion(QStringLiteral(TERVALIN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tervalin"));
    QApplication::setWindowIcon(appIcon());
    // Closing the window hides it; only an explicit quit ends the process.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();
    // Only in a build for the tests, and when a test's environment asks for them.
    installTestStandIns();
    applyAppTheme(app);
    AppScrollBehavior::install();
    // Everything registered goes before the application object.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { releaseRegistrations(); });

    AppWindow window;
    // Only when the start-up benchmark asks: the first paint of the router's first page.
    FirstPaintStamp::startFromEnvironment(&window, [] {
        Router &router = appRouter();
        return FirstPaintStamp::ShownPage{router.outlet()->currentWidget(), router.forLog(router.location())};
    });
    // Only in a build for the tests, and when a test's environment names its socket.
    startAutomationHook(&app);
    AppStartupSteps steps(window);
    spawn(startApplication(steps), QStringLiteral("main"));
    const int code = QApplication::exec();
    preload.finish();
    return code;
}
