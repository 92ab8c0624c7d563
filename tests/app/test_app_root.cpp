/*
 * Exercises the app's root object against a real main window, router and colour scheme, with a
 * counter standing in for quitting. A test builds the root over those shared objects, then drives
 * it as a user would, by closing the window or triggering tray actions, and reads the window's
 * state back. The fixture is rebuilt around each test, and a root lives only as a local of its
 * test, so it is gone before the objects it refers to are reset. The last test checks the scroll
 * behaviour alone and needs no root.
 */
#include "app/app_root.h"
#include "app/app_routes.h"
#include "app/app_scroll_behavior.h"
#include "app/app_tray.h"
#include "i18n/language_settings.h"
#include "platform/desktop_color_scheme.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

// Built on demand, not as constants, because a QPixmap needs a running GUI application.
AppTray::Icons icons()
{
    QPixmap dark(16, 16);
    dark.fill(Qt::white);
    QPixmap light(16, 16);
    light.fill(Qt::black);
    return {QIcon(dark), QIcon(light)};
}

} // namespace

class TestAppRoot : public QObject
{
    Q_OBJECT

    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<Router> router;
    std::unique_ptr<DesktopColorScheme> scheme;
    int quits = 0;

    // The root gets a bare window pointer and references to the router and scheme, so the result
    // must not outlive the test that asked for it.
    std::unique_ptr<AppRoot> makeRoot(bool trayAvailable)
    {
        AppRoot::Options options;
        options.trayIcons = icons();
        options.trayAvailable = trayAvailable;
        options.quit = [this] { ++quits; };
        return std::make_unique<AppRoot>(window.get(), *router, LanguageSettings::instance(), *scheme, options);
    }

    // A failed QVERIFY here returns from this helper only; the calling test carries on.
    void showWindow()
    {
        window->resize(1100, 800);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void init()
    {
        // The settings are one shared instance, so a language chosen by an earlier test would
        // otherwise carry over.
        QCoro::waitFor(LanguageSettings::instance().setLanguage(AppLocale::en, false));
        window = std::make_unique<QMainWindow>();
        router = std::make_unique<Router>();
        scheme = std::make_unique<DesktopColorScheme>();
        quits = 0;
    }

    void cleanup()
    {
        window.reset();
        router.reset();
        scheme.reset();
        // Runs pending deleteLater() calls now, so that no object of this test is still alive in
        // the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void theRoutersPagesFillTheWindow()
    {
        auto root = makeRoot(false);
        QCOMPARE(window->centralWidget(), router->outlet());
    }

    // Start-up shows the window before the root view exists: the page must be in the
    // window's first paint, not shown a turn of the loop later.
    void aRootPutIntoAShownWindowIsShownAtOnce()
    {
        showWindow();
        auto *page = new QWidget;
        router->outlet()->addWidget(page);
        auto root = makeRoot(false);
        QVERIFY(router->outlet()->isVisible());
        QVERIFY(page->isVisible());
    }

    void closeHidesTrayShowRestoresTrayExitQuits()
    {
        if (!AppTray::isAvailable())
            qInfo("No tray host runs here: the tray is driven through its own menu and click signal.");
        auto root = makeRoot(true);
        QVERIFY(root->tray());
        showWindow();

        // close() returns false when the close event is refused, so hiding here is the root's
        // doing.
        QVERIFY(!window->close()); // intercepted
        QVERIFY(window->isHidden());
        QCOMPARE(quits, 0);

        root->tray()->showAction()->trigger();
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());

        // A left click on the icon restores a minimised window.
        window->showMinimized();
        emit root->tray()->trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        // Other clicks leave it to the menu.
        window->hide();
        // The window is hidden first, so a wrongly handled click would show it.
        emit root->tray()->trayIcon().activated(QSystemTrayIcon::Context);
        QVERIFY(window->isHidden());

        // Shown again before exiting: it was hidden already, and the last check would otherwise
        // prove nothing.
        root->tray()->showAction()->trigger();
        root->tray()->exitAction()->trigger();
        QCOMPARE(quits, 1);
        QVERIFY(!root->closeInterception());
        QVERIFY(window->isHidden()); // closed for real this time
    }

    void withoutATrayClosingMinimises()
    {
        auto root = makeRoot(false);
        QVERIFY(!root->tray());
        showWindow();
        QVERIFY(!window->close());
        // A minimised window still counts as visible to Qt, which tells this case from hiding to
        // the tray.
        QVERIFY(window->isVisible());
        QVERIFY(window->windowState() & Qt::WindowMinimized);
        QCOMPARE(quits, 0);
    }

    void trayMenuLabelsFollowTheLanguage()
    {
        auto root = makeRoot(true);
        AppTray *tray = root->tray();
        const QList<QAction *> entries = tray->menu()->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Show App"));
        QVERIFY(entries.at(1)->isSeparator());
        QCOMPARE(entries.at(2)->text(), QStringLiteral("Exit"));
        QCOMPARE(tray->trayIcon().toolTip(), QStringLiteral("Tervalin"));

        QCoro::waitFor(LanguageSettings::instance().setLanguage(AppLocale::es, false));
        QTRY_COMPARE(entries.at(0)->text(), LanguageSettings::instance().currentTexts().general().systemTrayShow());
        // The comparison above would also pass if both texts had stayed English; this one proves
        // the switch happened.
        QVERIFY(entries.at(0)->text() != QStringLiteral("Show App"));
        QCOMPARE(entries.at(2)->text(), LanguageSettings::instance().currentTexts().general().systemTrayExit());
        QCOMPARE(tray->menu()->actions().size(), 3); // the same menu, relabelled
    }

    void mouseDragScrollsScrollAreasButNotTextEditors()
    {
        AppScrollBehavior::install();
        QWidget page;
        auto *area = new QScrollArea(&page);
        auto *editor = new QPlainTextEdit(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(AppScrollBehavior::dragScrolls(area));
        QVERIFY(!AppScrollBehavior::dragScrolls(editor));
    }
};

QTEST_MAIN(TestAppRoot)
#include "test_app_root.moc"
