/*
 * Checks the welcome page: its narrow and wide layouts, the two sign-in buttons, the turning logo
 * and the language menu. Most tests build a page of their own with a recorder, which notes
 * navigation instead of performing it, then drive it with clicks and resizes. The fake server and
 * the language settings are shared by the whole run, so a test that changes the language has to
 * put English back.
 */
#include "auth_page_kit.h"

#include "components/buttons/icon_button.h"
#include "components/buttons/link_button.h"
#include "components/media/rotating_logo.h"
#include "components/text/plain_text.h"
#include "i18n/language_settings.h"
#include "screens/auth/language_menu.h"
#include "screens/auth/welcome_page.h"

#include <QMenu>
#include <QPaintEvent>
#include <QtTest>

using namespace authkit;

class TestWelcomePage : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;

private slots:
    void initTestCase() { setUpApplication(m_server); }

    // Pins the switch to one pixel: 800 is still narrow, 801 is wide.
    void layoutFollowsTheWidth()
    {
        Recorder recorder;
        WelcomePage page(makeContext(recorder, std::make_shared<kit::MemorySecureStore>()).navigation);
        page.resize(800, 800);
        page.show();
        QVERIFY(!page.wide());
        auto *login = find<LinkButton>(&page, QStringLiteral("welcome_login"));
        auto *registerButton = find<LinkButton>(&page, QStringLiteral("welcome_register"));
        QVERIFY(registerButton->y() > login->y()); // one under the other
        page.resize(801, 800);
        QVERIFY(page.wide());
        // wide() changes with the resize itself, but the buttons may move only when the layout
        // runs, so their position is awaited.
        QTRY_COMPARE(registerButton->y(), login->y()); // side by side
        // Typed state survives: the same widgets, re-arranged.
        QCOMPARE(find<LinkButton>(&page, QStringLiteral("welcome_login")), login);
    }

    void buttonsPushTheSignInPages()
    {
        Recorder recorder;
        WelcomePage page(makeContext(recorder, std::make_shared<kit::MemorySecureStore>()).navigation);
        page.resize(1280, 800);
        page.show();
        QCOMPARE(find<LinkButton>(&page, QStringLiteral("welcome_login"))->text(), QStringLiteral("Login"));
        QTest::mouseClick(find<LinkButton>(&page, QStringLiteral("welcome_login")), Qt::LeftButton);
        QTest::mouseClick(find<LinkButton>(&page, QStringLiteral("welcome_register")), Qt::LeftButton);
        // Compares the whole list, so a missing, doubled or swapped navigation fails too.
        QCOMPARE(recorder.navigations, (QStringList{"push /login", "push /register"}));
    }

    void logoKeepsTurning()
    {
        RotatingLogo logo;
        logo.show();
        QVERIFY(logo.turning());
        logo.hide();
        QVERIFY(!logo.turning());
        logo.show();
        QVERIFY(logo.turning());
    }

    // Covers the logo as a child: hiding the page must stop it although hide() is never called on
    // the logo itself.
    void logoRestsWhileItsWindowIsHidden()
    {
        Recorder recorder;
        WelcomePage page(makeContext(recorder, std::make_shared<kit::MemorySecureStore>()).navigation);
        page.resize(1280, 800);
        page.show();
        auto *logo = page.findChild<RotatingLogo *>();
        QVERIFY(logo);
        QTRY_VERIFY(logo->turning());
        // Hidden to the tray: the logo's steps stop with the window.
        page.hide();
        QVERIFY(!logo->turning());
        // No events are processed between here and the comparison below, so no step can move the
        // angle; equal values mean the turn resumes where it stopped.
        const qreal angle = logo->angle();
        page.show();
        QVERIFY(logo->turning());
        QCOMPARE(logo->angle(), angle);
        // A slow turn needs only a few steps a second.
        QVERIFY(RotatingLogo::stepInterval() >= std::chrono::milliseconds(40));
    }

    // Collects the area painted anywhere in the application during at least two logo steps and
    // requires it to lie inside the logo.
    void logoStepRepaintsTheLogoAlone()
    {
        Recorder recorder;
        WelcomePage page(makeContext(recorder, std::make_shared<kit::MemorySecureStore>()).navigation);
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *logo = page.findChild<RotatingLogo *>();
        // Count what the page repaints over a few steps of the turn.
        struct Painted : QObject {
            QRegion region;
            int logoPaints = 0;
            QWidget *logo = nullptr;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    auto *widget = static_cast<QWidget *>(watched);
                    // A paint region is relative to its own widget. Moved to window coordinates, a
                    // repaint at 0,0 of a widget standing at 100,40 counts as 100,40, so areas of
                    // different widgets can be added up.
                    region += static_cast<QPaintEvent *>(event)->region().translated(
                        widget->mapTo(widget->window(), QPoint()));
                    if (widget == logo)
                        ++logoPaints;
                }
                // Only watches: returning true would swallow the event and the widgets would not
                // paint.
                return false;
            }
        } painted;
        painted.logo = logo;
        QCoreApplication::processEvents();
        // Let the paints of the first show pass before counting.
        QTest::qWait(50);
        // Installed on the application, so it sees the paints of the page and of all its children.
        qApp->installEventFilter(&painted);
        painted.region = QRegion();
        QTRY_VERIFY_WITH_TIMEOUT(painted.logoPaints >= 2, 2000);
        // Taken off before the region is read, so it no longer grows.
        qApp->removeEventFilter(&painted);
        const QRect logoRect(logo->mapTo(&page, QPoint()), logo->size());
        // One repaint elsewhere stretches the bounding rectangle beyond the logo, which is enough
        // to fail.
        QVERIFY2(logoRect.contains(painted.region.boundingRect()),
                 qPrintable(QStringLiteral("repainted %1,%2 %3x%4")
                                .arg(painted.region.boundingRect().x())
                                .arg(painted.region.boundingRect().y())
                                .arg(painted.region.boundingRect().width())
                                .arg(painted.region.boundingRect().height())));
    }

    void languageMenuOpensInsideTheWindow()
    {
        Recorder recorder;
        WelcomePage page(makeContext(recorder, std::make_shared<kit::MemorySecureStore>()).navigation);
        // Narrower than the screen, so only the window's own edge keeps the menu in.
        page.setGeometry(0, 0, 600, 500);
        showPage(&page);
        LanguageMenu *menu = page.languageMenu();
        QTest::mouseClick(menu->button(), Qt::LeftButton);
        QTRY_VERIFY(menu->menu()->isVisible());
        // The menu is a window of its own with its geometry in screen coordinates, so the page's
        // rectangle is converted to match.
        const QRect window(page.mapToGlobal(QPoint()), page.size());
        QVERIFY2(window.contains(menu->menu()->geometry()),
                 qPrintable(QStringLiteral("menu at %1,%2 %3x%4")
                                .arg(menu->menu()->x())
                                .arg(menu->menu()->y())
                                .arg(menu->menu()->width())
                                .arg(menu->menu()->height())));
        // An open popup holds the mouse and keyboard, so it is closed before the page goes away.
        menu->menu()->close();
    }

    void languageMenuPositionTable()
    {
        // Spans 100 to 700 across and 50 to 450 down. In the first case the button ends at 684,
        // and 684 - 150 gives 534. In the second 154 - 150 is 4, left of the window, so 100 is
        // used. In the third the menu would end at 444 + 90 = 534, below 450, so it starts at 400
        // - 90 = 310.
        const QRect window(100, 50, 600, 400);
        struct Case {
            QRect button;
            QSize menu;
            QPoint at;
        };
        // clang-format off
        const std::vector<Case> cases{
            {{640, 66, 44, 44}, {150, 90}, {534, 110}},  // top right: under, right edges aligned
            {{110, 66, 44, 44}, {150, 90}, {100, 110}},  // near the left edge: kept in
            {{640, 400, 44, 44}, {150, 90}, {534, 310}}, // near the bottom: above the button
            {{640, 66, 44, 44}, {800, 90}, {100, 110}},  // wider than the window: from its left
        };
        // clang-format on
        for (const Case &c : cases)
            QCOMPARE(languageMenuPosition(c.button, c.menu, window), c.at);
    }

    void languageMenuSwitchesTheTextsAtOnce()
    {
        Recorder recorder;
        WelcomePage page(makeContext(recorder, std::make_shared<kit::MemorySecureStore>()).navigation);
        page.resize(1280, 800);
        page.show();
        auto *title = find<PlainText>(&page, QStringLiteral("welcome_title"));
        QCOMPARE(title->text(), QStringLiteral("Schedule games. Find your squad."));
        LanguageMenu *menu = page.languageMenu();
        QCOMPARE(menu->button()->toolTip(), QStringLiteral("Change language"));
        const QList<QAction *> entries = menu->menu()->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QStringLiteral("Español"));
        QCOMPARE(entries[1]->text(), QStringLiteral("English"));

        entries[0]->trigger();
        // The new texts may arrive after trigger() returns, so the title is awaited.
        QTRY_COMPARE(title->text(), QStringLiteral("Arma partidas. Encuentra tu team."));
        QCOMPARE(find<LinkButton>(&page, QStringLiteral("welcome_login"))->text(),
                 LanguageSettings::instance().currentTexts().header().login());
        // Picking a language by hand ends following the device's.
        QVERIFY(!LanguageSettings::instance().followDevice());
        // The settings are one shared instance, so this also restores English for whatever runs
        // afterwards.
        entries[1]->trigger();
        QTRY_COMPARE(title->text(), QStringLiteral("Schedule games. Find your squad."));
    }
};

QTEST_MAIN(TestWelcomePage)
#include "test_welcome_page.moc"
