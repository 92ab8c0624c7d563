#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class DesktopColorScheme;
class LanguageSettings;
class QAction;
class QMenu;
class QWidget;

// The notification-area icon: left click shows and focuses the window; its
// menu has Show and Exit. The icon follows the desktop's colour scheme and
// the labels the language.
class AppTray : public QObject
{
    Q_OBJECT

public:
    struct Icons {
        QIcon dark; // for a dark desktop
        QIcon light; // for a light one
    };

    AppTray(QWidget *window, Icons icons, LanguageSettings &language, DesktopColorScheme &scheme,
            QObject *parent = nullptr);
    ~AppTray() override;

    static bool isAvailable();

    // Icon, tooltip and menu, from the current scheme and catalog.
    void initSystemTray();
    // Shows the window (restoring it when minimised), raises and focuses it.
    static void showWindow(QWidget *window);

    QSystemTrayIcon &trayIcon() { return *m_tray; }
    QMenu *menu() const { return m_menu; }
    QAction *showAction() const { return m_show; }
    QAction *exitAction() const { return m_exit; }
    bool usingDarkIcon() const { return m_darkIcon; }

signals:
    // The menu's Exit: the application ends.
    void exitRequested();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QPointer<QWidget> m_window;
    Icons m_icons;
    LanguageSettings &m_language;
    DesktopColorScheme &m_scheme;
    QSystemTrayIcon *m_tray;
    QMenu *m_menu;
    QAction *m_show;
    QAction *m_exit;
    bool m_darkIcon = false;
};
