/*
 * Places the router's outlet in the window and filters the window's events to decide what a close
 * request does. The constructor settles whether there is a tray, and the filter later hides or
 * minimises accordingly. The m_intercept flag links the two ways of closing: while it is set a
 * close is swallowed, and exitApp clears it to let one through.
 */
#include "app/app_root.h"

#include "app/single_instance_service.h"
#include "platform/app_log.h"
#include "router/router.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QStackedWidget>
#include <QVBoxLayout>

AppRoot::AppRoot(QWidget *window, Router &router, LanguageSettings &language, DesktopColorScheme &scheme,
                 Options options, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_router(router)
    , m_quit(options.quit ? std::move(options.quit) : std::function<void()>(&QCoreApplication::quit))
{
    QStackedWidget *outlet = router.outlet();
    // A QMainWindow manages its own layout, so the outlet becomes its central widget. Another
    // widget gets the outlet in its existing layout, or in a new one without margins.
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        main->setCentralWidget(outlet);
    } else {
        QLayout *layout = window->layout();
        if (!layout) {
            layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(outlet);
    }
    // A widget put into a shown window is shown on a later turn of the loop, after the
    // window's first paint; shown now, that paint has the first page.
    if (window->isVisible())
        outlet->show();
    window->installEventFilter(this);

    const bool trayAvailable = options.trayAvailable.value_or(AppTray::isAvailable());
    if (trayAvailable) {
        m_tray = std::make_unique<AppTray>(window, std::move(options.trayIcons), language, scheme);
        connect(m_tray.get(), &AppTray::exitRequested, this, &AppRoot::exitApp);
    } else {
        appLog().info(QStringLiteral("AppRoot: no system tray; closing the window minimises it"));
    }
}

AppRoot::~AppRoot()
{
    // The window may be destroyed first; the QPointer is null then.
    if (m_window)
        m_window->removeEventFilter(this);
}

void AppRoot::listenTo(SingleInstanceService &guard)
{
    connect(&guard, &SingleInstanceService::activationRequested, this, [this] { AppTray::showWindow(m_window); });
    connect(&guard, &SingleInstanceService::resetLinkReceived, this,
            [this](const QString &location) { m_router.go(location); });
}

void AppRoot::exitApp()
{
    // Must come before close(): with the flag still set, eventFilter would hide or minimise the
    // window instead. In Qt 6 a refused close can also cancel QCoreApplication::quit.
    m_intercept = false;
    if (m_window)
        m_window->close();
    m_quit();
}

bool AppRoot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_intercept) {
        // Ignoring the event tells Qt that the close was refused, and returning true keeps it from
        // the window's own handler.
        event->ignore();
        if (m_tray)
            m_window->hide();
        else
            m_window->showMinimized();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
