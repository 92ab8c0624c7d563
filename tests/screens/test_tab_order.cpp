#include "screens/auth/login_page.h"
#include "screens/auth/recover_password_page.h"
#include "screens/auth/register_page.h"
#include "screens/auth/reset_password_page.h"
#include "screens/auth_page_kit.h"
#include "screens/new_match/new_match_form.h"
#include "screens/new_match/new_match_page.h"
#include "screens/new_match_kit.h"
#include "screens/settings/edit_profile_page.h"
#include "screens/settings/reports_page.h"
#include "screens/settings/user_platforms_page.h"
#include "screens/settings_page_kit.h"
#include "platform/service_locator.h"
#include "services/match_service.h"
#include "services/user_service.h"
#include "support/tab_chain.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <functional>
#include <memory>

// Every form page as a keyboard user meets it: the first field has the keyboard when the page
// opens, Tab walks the controls in the order they are read, and reaches the page's last button.
class TestTabOrder : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    std::shared_ptr<kit::MemorySecureStore> m_store = std::make_shared<kit::MemorySecureStore>();
    authkit::Recorder m_recorder;
    std::unique_ptr<settingskit::Fixture> m_settings;
    newmatchkit::ManualTimers m_timers;
    std::unique_ptr<newmatchkit::Holders> m_holders;

    NewMatchContext newMatchContext()
    {
        NewMatchContext context;
        m_holders->into(context);
        context.delayed = m_timers.call();
        context.matchService = std::make_shared<MatchService>(m_store);
        context.users = std::make_shared<UserService>(m_store);
        return context;
    }

    using Builder = std::function<QWidget *()>;
    std::function<QWidget *()> builder(const QString &page)
    {
        if (page == u"sign-in")
            return [this] { return new LoginPage(authkit::makeContext(m_recorder, m_store)); };
        if (page == u"sign-up")
            return [this] { return new RegisterPage(authkit::makeContext(m_recorder, m_store)); };
        if (page == u"recovery")
            return [this] { return new RecoverPasswordPage(authkit::makeContext(m_recorder, m_store)); };
        if (page == u"reset")
            return [this] {
                return new ResetPasswordPage(authkit::makeContext(m_recorder, m_store), QStringLiteral("token"));
            };
        if (page == u"new-match form")
            return [this] {
                return new NewMatchFormPage(newMatchContext(), RawgGame{QStringLiteral("Rocket League"), 1003, {}}, 4);
            };
        if (page == u"wizard")
            return [this] { return new NewMatchPage(newMatchContext()); };
        if (page == u"profile")
            return [this] { return new EditProfilePage(m_settings->context()); };
        if (page == u"platforms")
            return [this] { return new UserPlatformsPage(m_settings->context()); };
        if (page == u"bug report")
            return [this] { return new ReportsPage(m_settings->context()); };
        return {};
    }

private slots:
    void initTestCase()
    {
        pagekit::setUpApplication(m_server);
        serviceLocator().registerSingleton<SecureStorage>(m_store);
        m_holders = std::make_unique<newmatchkit::Holders>();
        m_settings = std::make_unique<settingskit::Fixture>();
    }

    void init()
    {
        // Any account the pages ask for (the reset link's owner, the profile) is Ana's.
        m_server.replyAlways(ScriptedReply::json(settingskit::userJson()));
        m_holders->profile->add(UserProfileSetEvent{UserProfile::fromJson(settingskit::userJson())});
    }

    void chainsFollowTheReadingOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("stops"); // from the control that has the keyboard when it opens
        // clang-format off
        QTest::newRow("sign-in") << "sign-in" << QStringList{"Username or Email", "Password", "Show password", "Login",
                                                             "Forgot password?", "Register here"};
        QTest::newRow("sign-up") << "sign-up" << QStringList{"Name", "Username", "Email", "Password", "Show password",
                                                             "Next", " Login here"};
        QTest::newRow("recovery") << "recovery" << QStringList{"Email", "Recover password"};
        QTest::newRow("reset") << "reset" << QStringList{"New password", "Show password", "Update password"};
        QTest::newRow("new-match form") << "new-match form"
            << QStringList{"Match name (optional)", "Date (optional)", "Duration: 30 minutes", "Description (optional)",
                           "Invite partners to your match (optional)", "Virtual LAN", "Create Match! \U0001F680"};
        QTest::newRow("wizard") << "wizard" << QStringList{"PlayStation 5", "PC"};
        // The picture and the delete button stand in the left column, before the form.
        QTest::newRow("profile") << "profile" << QStringList{"Name", "Username", "Email", "Accept invitations from:",
                                                             "UPDATE NOW", "Profile", "Delete account"};
        QTest::newRow("platforms") << "platforms" << QStringList{"PS5", "PS4", "PS3", "PS2", "PS Vita", "PSP",
                                                                 "Series X/S", "Xbox One", "Xbox 360", "PC", "Switch",
                                                                 "Wii U", "Wii", "3DS", "DS", "Mobile", "Update"};
        QTest::newRow("bug report") << "bug report" << QStringList{"Select report type", "Description", "Select file",
                                                                   "Submit report"};
        // clang-format on
    }

    // The page opens with the keyboard on its first field, and each Tab goes on down the page
    // (or right along a line) through every control, back to the first.
    void chainsFollowTheReadingOrder()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, stops);
        std::unique_ptr<QWidget> shown(builder(page)());
        shown->resize(1280, 800);
        authkit::showPage(shown.get());
        QTRY_VERIFY(QApplication::focusWidget());
        QWidget *first = QApplication::focusWidget();
        const QList<tabchain::Stop> walked = tabchain::walk(shown.get(), first);
        const QStringList names = tabchain::names(walked);
        QCOMPARE(names, stops);
        const QStringList breaks = tabchain::readingOrderBreaks(walked);
        QVERIFY2(breaks.size() <= 1, qPrintable(breaks.join(u", ")));
        // Shift+Tab walks the same stops backwards.
        QList<tabchain::Stop> back = tabchain::walk(shown.get(), first, 60, true);
        QStringList backNames = tabchain::names(back);
        if (backNames.size() > 1)
            std::reverse(backNames.begin() + 1, backNames.end());
        QCOMPARE(backNames, names);
        // Enter on a focused button presses it.
        if (auto *button = qobject_cast<QAbstractButton *>(walked.constLast().widget.data())) {
            // Pressed, not clicked: a button that moves the page on goes before its click is out.
            QSignalSpy pressed(button, &QAbstractButton::pressed);
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Return);
            QCOMPARE(pressed.size(), 1);
        }
    }
};

QTEST_MAIN(TestTabOrder)
#include "test_tab_order.moc"
