/*
 * Carries out the start-up steps on the real services and keeps alive what they create.
 * ensureSingleInstance() has to come first: it stores the guard and the start location that
 * startErrorReportingAndRunRoot() uses at the end. In between, configuration is loaded before
 * error reporting reads it, and the session lifecycle must be registered before resumeSession()
 * asks for it. Steps that must not hold up start-up are handed to spawn(), the others are awaited
 * by the caller.
 */
#include "app/app_startup_steps.h"

#include "blocs/session/session_lifecycle.h"

#include "app/app_root.h"
#include "app/app_routes.h"
#include "app/app_window.h"
#include "app/composition_root.h"
#include "app/error_reporting_observer.h"
#include "app/main_logger.h"
#include "app/reset_link.h"
#include "app/single_instance_service.h"
#include "i18n/app_locale.h"
#include "i18n/language_settings.h"
#include "models/route_names.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/desktop_color_scheme.h"
#include "platform/error_reporter.h"
#include "platform/error_reporting_client.h"
#include "platform/private_files.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "router/app_router.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"

#include <QCoreApplication>

#include <qcoro/qcorotimer.h>

namespace {

QCoro::Task<> followDeviceLanguage()
{
    co_await LanguageSettings::instance().useDeviceLanguage();
}

// The link the program was started with ("tervalin <link>"), if any.
std::optional<QString> startLink()
{
    // Argument 0 is the program's own name, so the search begins at 1. The first match wins: with
    // a program name, an option and two links, the link at index 2 is returned and the one at
    // index 3 is ignored.
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(QLatin1String(resetlink::scheme) + QLatin1Char(':')))
            return arguments.at(i);
    }
    return std::nullopt;
}

// The order follows AppTray::Icons: the picture for a dark desktop, then the one for a light
// desktop.
AppTray::Icons trayIcons()
{
    return {QIcon(QStringLiteral(":/assets/tervalin-tray-dark.svg")),
            QIcon(QStringLiteral(":/assets/tervalin-tray-light.svg"))};
}

} // namespace

AppStartupSteps::AppStartupSteps(AppWindow &window)
    : m_window(&window)
{
}

AppStartupSteps::~AppStartupSteps() = default;

QCoro::Task<> AppStartupSteps::ensureSingleInstance()
{
    const std::optional<QString> link = startLink();
    // A member rather than a local, because the guard must outlive this coroutine: the root view
    // listens to it later.
    m_guard = std::make_unique<SingleInstanceService>();
    auto deciding = m_guard->ensureSingleInstance(mainLogger(), link);
    const SingleInstanceService::Role role = co_await std::move(deciding);
    if (role == SingleInstanceService::Role::secondary) {
        // The running instance has our request; this process ends with code 0
        // and start-up never goes on.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        // Keeps this coroutine suspended, so the caller does not reach the next step while the
        // queued exit waits for the event loop. Returning straight away would let a second
        // instance go on starting.
        co_await QCoro::sleepFor(std::chrono::hours(24));
        co_return;
    }
    if (link) {
        // A link that is no reset link leaves the location empty, and the first navigation then
        // goes to the root route.
        m_startLocation = resetLocationFromLink(*link);
        if (!m_startLocation)
            mainLogger().warning(QStringLiteral("main: ignored a start link that is not a password-reset link"));
    }
}

void AppStartupSteps::useDeviceLanguage()
{
    // Not awaited, so start-up goes on while the language is still being applied.
    spawn(followDeviceLanguage(), QStringLiteral("LanguageSettings"));
}

void AppStartupSteps::loadConfiguration()
{
    AppConfig::load();
    // Folders made by an earlier version or another program keep the umask's modes.
    makeApplicationFoldersPrivate();
}

void AppStartupSteps::registerBlocs()
{
    ::registerBlocs();
}

void AppStartupSteps::registerCubits()
{
    ::registerCubits();
}

void AppStartupSteps::registerServices()
{
    ::registerServices();
}

QCoro::Task<std::optional<QString>> AppStartupSteps::readTokenOrStopSockets()
{
    // The leading :: picks the free function; without it the method would call itself. Its task is
    // handed on as it is, with no coroutine of its own here.
    return ::readTokenOrStopSockets();
}

QCoro::Task<> AppStartupSteps::resumeSession()
{
    // The shared pointer lives in the coroutine frame, so the session object stays alive until
    // resume() has finished.
    const std::shared_ptr<SessionLifecycle> sessions = serviceLocator().getShared<SessionLifecycle>();
    co_await sessions->resume();
}

QCoro::Task<> AppStartupSteps::initializeNotifications()
{
    // Notifications are optional: a missing service is logged and start-up goes on.
    if (!serviceLocator().isRegistered<LocalNotificationsService>()) {
        appLog().debug(QStringLiteral("main: no desktop notifications service registered"));
        co_return;
    }
    const auto service = localNotificationsService();
    co_await service->initialize();
}

QCoro::Task<> AppStartupSteps::pause(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

void AppStartupSteps::startSockets()
{
    // Returns before the sockets have started; spawn() receives the task together with a name for
    // it.
    spawn(socketsService().start(), QStringLiteral("SocketsService"));
}

QString AppStartupSteps::appVersion() const
{
    return QCoreApplication::applicationVersion();
}

QString AppStartupSteps::currentLanguageCode() const
{
    return languageCode(LanguageSettings::instance().currentLanguage());
}

void AppStartupSteps::prepareWindow()
{
    // The guarded pointer is null once the window has been destroyed, and the step then does
    // nothing.
    if (m_window)
        m_window->showCentred();
}

// The order matters here: the reporter is set up first, the router is then configured with the
// breadcrumb observer, the root view is built over both, and navigation comes last.
void AppStartupSteps::startErrorReportingAndRunRoot()
{
    // Error reporting first, so the router's first navigation is already a breadcrumb.
    const QString dsn = AppConfig::contains(QString::fromLatin1(configkeys::sentryDsn))
        ? AppConfig::value(QString::fromLatin1(configkeys::sentryDsn))
        : QString();
    // A key missing from the configuration gives an empty dsn, and the client itself decides
    // through isEnabled() whether it reports.
    ErrorReportingClient::Options reporting;
    reporting.dsn = dsn;
    reporting.release = QStringLiteral("tervalin@") + QCoreApplication::applicationVersion();
    auto client = std::make_shared<ErrorReportingClient>(reporting);
    AppRouterSetup setup;
    if (client->isEnabled()) {
        serviceLocator().registerSingleton(client);
        setErrorReporter(client);
        mainLogger().addObserver(ErrorReportingObserver(client));
        // The router's observer holds only a weak reference, so it does not keep the client alive;
        // once the client is gone, route changes add no breadcrumb.
        std::weak_ptr<ErrorReportingClient> weakClient = client;
        setup.breadcrumbs = [weakClient](const RouteChange &change) {
            if (auto reporter = weakClient.lock()) {
                Breadcrumb crumb;
                crumb.timestamp = QDateTime::currentDateTimeUtc();
                crumb.category = QStringLiteral("navigation");
                crumb.level = QStringLiteral("info");
                crumb.type = QStringLiteral("navigation");
                crumb.message = routeActionName(change.action) + QLatin1Char(' ') + change.location;
                reporter->addBreadcrumb(std::move(crumb));
            }
        };
    } else {
        appLog().debug(QStringLiteral("main: error reporting is off"));
    }

    // The root view is the window's central page.
    if (!m_window)
        return;
    Router &router = appRouter();
    // The setup is moved away here, so the breadcrumb observer has to be in it by now.
    configureAppRouter(router, std::move(setup));
    m_colorScheme = std::make_unique<DesktopColorScheme>();
    // Refreshed before the root view receives it, since a tray icon picks its picture from the
    // scheme as soon as it is built.
    m_colorScheme->refresh();
    AppRoot::Options options;
    // The icons are SVG: made only for a tray, as they load the icon-engine plug-in.
    options.trayAvailable = AppTray::isAvailable();
    if (*options.trayAvailable)
        options.trayIcons = trayIcons();
    // The window refuses every close, so Exit ends the loop itself.
    options.quit = [] { QCoreApplication::exit(0); };
    m_root = std::make_unique<AppRoot>(m_window.data(), router, LanguageSettings::instance(), *m_colorScheme,
                                       std::move(options));
    // Hiding is allowed only when a tray icon can bring the window back; without one, closing
    // minimises it.
    m_window->setHideOnClose(m_root->tray() != nullptr);
    // The guard is null when ensureSingleInstance() has not run.
    if (m_guard)
        m_root->listenTo(*m_guard);
    // Last, when the routes and the root view are in place. Without a usable reset link this opens
    // the root route.
    router.go(m_startLocation.value_or(QString::fromLatin1(routes::root)));
}
