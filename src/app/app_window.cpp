#include "app/app_window.h"

#include "app/app_icon_pictures.h"
#include "platform/app_log.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace {

// Stands in until the root view replaces it, which start-up does before the first paint:
// nothing to lay out, no font to resolve while the window is shown.
QWidget *placeholderPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderPage"));
    return page;
}

// The icon appIcon made, once it is the application's.
qint64 madeIconKey = 0;

} // namespace

QIcon appIcon()
{
    // Made once and shared with the application. The window system is handed the sizes it
    // shows a window's icon at, scaled at build time (the installed icons serve larger
    // sizes): no picture to decode or scale, and no image plug-in, before the first paint.
    const QIcon shared = QGuiApplication::windowIcon();
    if (madeIconKey != 0 && shared.cacheKey() == madeIconKey)
        return shared;
    QIcon icon;
    for (const AppIconPicture &picture : appIconPictures()) {
        const QImage image(picture.pixels, picture.side, picture.side, picture.side * 4,
                           QImage::Format_RGBA8888_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    madeIconKey = icon.cacheKey();
    return icon;
}

AppWindow::AppWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("appWindow"));
    setWindowTitle(QStringLiteral("Tervalin"));
    setWindowIcon(appIcon());
    setMinimumSize(minimumWindowSize);
    setCentralWidget(placeholderPage());
}

void AppWindow::showCentred()
{
    if (isFullScreen() || isMaximized())
        showNormal();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setMinimumSize(minimumWindowSize);
    if (width() < minimumWindowSize.width() || height() < minimumWindowSize.height())
        resize(minimumWindowSize.expandedTo(size()));
    centreOnScreen();
    setWindowTitle(QStringLiteral("Tervalin"));
    setWindowIcon(appIcon());
    const bool wasVisible = isVisible();
    show();
    // A window shown for the first time is on top already; raising matters when restoring.
    if (wasVisible)
        raise();
    activateWindow();
    appLog().debug(QStringLiteral("AppWindow: shown at %1x%2").arg(width()).arg(height()));
}

void AppWindow::centreOnScreen()
{
    QScreen *target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void AppWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (m_hideOnClose)
        hide();
    else
        showMinimized();
    emit closeRequested();
}
