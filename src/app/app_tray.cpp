/*
 * Builds the tray icon and its menu once, then refreshes picture, tooltip and labels through
 * initSystemTray() whenever the language or the colour scheme signals a change. Show and a plain
 * click on the icon both end in showWindow(), while Exit is only passed on as a signal for the
 * owner to act on. The language and scheme objects are held by reference and must outlive the
 * tray.
 */
#include "app/app_tray.h"

#include "i18n/language_settings.h"
#include "platform/app_log.h"
#include "platform/desktop_color_scheme.h"
#include "platform/log_and_pass.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

AppTray::AppTray(QWidget *window, Icons icons, LanguageSettings &language, DesktopColorScheme &scheme, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_icons(std::move(icons))
    , m_language(language)
    , m_scheme(scheme)
    , m_tray(new QSystemTrayIcon(this))
    , m_menu(new QMenu)
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    // Created without a label; initSystemTray() fills it in at the end of the constructor and
    // again on each language change.
    m_show = m_menu->addAction(QString());
    m_show->setObjectName(QStringLiteral("show_app"));
    m_menu->addSeparator();
    m_exit = m_menu->addAction(QString());
    m_exit->setObjectName(QStringLiteral("exit_app"));
    connect(m_show, &QAction::triggered, this, [this] { showWindow(m_window); });
    connect(m_exit, &QAction::triggered, this, &AppTray::exitRequested);
    connect(m_tray, &QSystemTrayIcon::activated, this, &AppTray::onActivated);
    // The signal comes only when the language really changed.
    connect(&m_language, &LanguageSettings::languageChanges, this, [this] { initSystemTray(); });
    connect(&m_scheme, &DesktopColorScheme::changed, this, [this] { initSystemTray(); });
    m_tray->setContextMenu(m_menu);
    // Before show(), so that the icon has its picture when it first appears.
    initSystemTray();
    m_tray->show();
}

AppTray::~AppTray()
{
    m_tray->hide();
    // The menu has no parent, and the tray icon does not take ownership of it, so it is deleted by
    // hand once the icon is hidden.
    delete m_menu;
}

bool AppTray::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void AppTray::initSystemTray()
{
    // A failure while reading the texts is logged and goes no further; what was set before it,
    // such as the new icon, stays.
    try {
        m_darkIcon = m_scheme.isDark();
        m_tray->setIcon(m_darkIcon ? m_icons.dark : m_icons.light);
        m_tray->setToolTip(QStringLiteral("Tervalin"));
        const TextCatalog &texts = m_language.currentTexts();
        m_show->setText(texts.general().systemTrayShow());
        m_exit->setText(texts.general().systemTrayExit());
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("Error initializing system tray: "), std::current_exception());
    }
}

void AppTray::showWindow(QWidget *window)
{
    // The guarded pointer passed in is null after the window has been destroyed.
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void AppTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The context menu opens by itself on a right click.
    if (reason == QSystemTrayIcon::Trigger)
        showWindow(m_window);
}
