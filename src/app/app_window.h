#pragma once

#include <QMainWindow>

class QCloseEvent;

// The application's one window. Closing it never ends the process: the close is
// intercepted from construction on, and the window hides (when a tray icon can bring it
// back) or minimises. Only an explicit QCoreApplication::exit(0) ends the program:
// QCoreApplication::quit() asks the windows to close first, and this one refuses.
class AppWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize{1100, 800};

    explicit AppWindow(QWidget *parent = nullptr);

    // Hide on close instead of minimising; whoever puts an icon in the tray turns this on.
    void setHideOnClose(bool hide) { m_hideOnClose = hide; }
    bool hideOnClose() const { return m_hideOnClose; }

    // Leaves full screen, maximised and minimised states, centres the window on its screen
    // at no less than the minimum size, then shows, raises and focuses it.
    void showCentred();

signals:
    // The user asked to close the window (it has been hidden or minimised, not closed).
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void centreOnScreen();

    bool m_hideOnClose = false;
};

// The application icon from the resources.
QIcon appIcon();
