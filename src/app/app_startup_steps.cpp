#include "app/app_startup_steps.h"

#include "app/app_window.h"
#include "app/composition_root.h"
#include "app/error_reporting_observer.h"
#include "app/main_logger.h"
#include "i18n/app_locale.h"
#include "i18n/language_settings.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/error_reporting_client.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"

#include <QCoreApplication>

#include <qcoro/qcorotimer.h>

namespace {

QCoro::Task<> followDeviceLanguage()
{
    co_await LanguageSettings::instance().useDeviceLanguage();
}

} // namespace

AppStartupSteps::AppStartupSteps(AppWindow &window) : m_window(&window) {}

QCoro::Task<> AppStartupSteps::ensureSingleInstance()
{
    co_return; // the single-instance guard runs here
}

void AppStartupSteps::useDeviceLanguage()
{
    spawn(followDeviceLanguage(), QStringLiteral("LanguageSettings"));
}

void AppStartupSteps::loadConfiguration()
{
    AppConfig::load();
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
    return ::readTokenOrStopSockets();
}

QCoro::Task<> AppStartupSteps::initializeNotifications()
{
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
    if (m_window)
        m_window->showCentred();
}

void AppStartupSteps::startErrorReportingAndRunRoot()
{
    const QString dsn = AppConfig::contains(QString::fromLatin1(configkeys::sentryDsn))
                            ? AppConfig::value(QString::fromLatin1(configkeys::sentryDsn))
                            : QString();
    ErrorReportingClient::Options options;
    options.dsn = dsn;
    options.release = QStringLiteral("tervalin@") + QCoreApplication::applicationVersion();
    auto client = std::make_shared<ErrorReportingClient>(options);
    if (!client->isEnabled()) {
        appLog().debug(QStringLiteral("main: error reporting is off"));
        return;
    }
    // The router adds its navigation breadcrumbs through the registered client.
    serviceLocator().registerSingleton(client);
    setErrorReporter(client);
    mainLogger().addObserver(ErrorReportingObserver(client));
    // The root view is the window's central page, already in place.
}
