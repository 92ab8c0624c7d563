#include "auth_page_kit.h"

#include "components/buttons/icon_button.h"
#include "components/buttons/link_button.h"
#include "components/media/rotating_logo.h"
#include "components/text/plain_text.h"
#include "i18n/language_settings.h"
#include "screens/auth/language_menu.h"
#include "screens/auth/welcome_page.h"

#include <QMenu>
#include <QtTest>

using namespace authkit;

class TestWelcomePage : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;

private slots:
    void initTestCase() { setUpApplication(m_server); }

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
        QTRY_COMPARE(title->text(), QStringLiteral("Arma partidas. Encuentra tu team."));
        QCOMPARE(find<LinkButton>(&page, QStringLiteral("welcome_login"))->text(),
                 LanguageSettings::instance().currentTexts().header().login());
        QVERIFY(!LanguageSettings::instance().followDevice());
        entries[1]->trigger();
        QTRY_COMPARE(title->text(), QStringLiteral("Schedule games. Find your squad."));
    }
};

QTEST_MAIN(TestWelcomePage)
#include "test_welcome_page.moc"
