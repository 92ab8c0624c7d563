#pragma once

#include "app/app_tray.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class DesktopColorScheme;
class LanguageSettings;
class Router;
class SingleInstanceService;
class QWidget;

// The root of the running application: puts the router's pages into the
// window, owns the tray, and decides what closing the window does. With
// close interception on (from start-up until Exit), closing hides the window
// to the tray, or minimises it where no tray is available so that it can
// always be reached again. Another start of the program shows the window and
// may open a reset link in it.
class AppRoot : public QObject
{
    Q_OBJECT

public:
    struct Options {
        AppTray::Icons trayIcons;
        // Whether a tray host runs; asked of the system when not given.
        std::optional<bool> trayAvailable;
        // Ends the process after Exit; QCoreApplication::quit when not given.
        std::function<void()> quit;
    };

    AppRoot(QWidget *window, Router &router, LanguageSettings &language, DesktopColorScheme &scheme, Options options,
            QObject *parent = nullptr);
    ~AppRoot() override;

    // The running instance's guard: its wake-ups and links reach this window.
    void listenTo(SingleInstanceService &guard);

    void setCloseInterception(bool on) { m_intercept = on; }
    bool closeInterception() const { return m_intercept; }

    // Null where no tray is available.
    AppTray *tray() const { return m_tray.get(); }
    QWidget *window() const { return m_window; }

    // The tray's Exit: interception off, the window closed, the process ended.
    void exitApp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    Router &m_router;
    std::unique_ptr<AppTray> m_tray;
    std::function<void()> m_quit;
    bool m_intercept = true;
};
