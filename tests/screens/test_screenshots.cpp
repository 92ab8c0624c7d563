// Renders every signed-out page offscreen, in both languages, at the usual
// window size and at the minimum one, into PNG files, and fails when any of
// them makes Qt warn. scripts/screenshots.sh runs it with
// TERVALIN_SCREENSHOT_DIR=build/screenshots.

#include "auth_page_kit.h"

#include "components/buttons/submit_button.h"
#include "components/platforms/platform_chip.h"
#include "i18n/language_settings.h"
#include "screens/auth/auth_scaffold.h"
#include "screens/auth/login_page.h"
#include "screens/auth/recover_password_page.h"
#include "screens/auth/register_page.h"
#include "screens/auth/reset_password_page.h"
#include "screens/auth/two_page_pager.h"
#include "screens/auth/welcome_page.h"
#include "support/await_task.h"

#include <QDir>
#include <QtTest>

#include <functional>

using namespace authkit;

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform cannot pass size hints to a window; that says
    // nothing about the pages.
    const bool platformNoise = message == QLatin1String("This plugin does not support propagateSizeHints()");
    // Our own log lines are expected (the failed token check logs one).
    const bool ownLog = qstrcmp(context.category, "tervalin") == 0;
    if (type != QtDebugMsg && type != QtInfoMsg && !platformNoise && !ownLog)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

QJsonObject user()
{
    return QJsonObject{{"_id", "user-7"},
                       {"name", "Ana"},
                       {"username", "ana1"},
                       {"email", "ana@example.com"},
                       {"platforms", QJsonArray{4}},
                       {"image", ""},
                       {"thumb", ""},
                       {"notifications", 0}};
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    QDir m_out;

    using Build = std::function<QWidget *(const AuthPageContext &context)>;

    void render(const QString &name, const Build &build, const std::function<void(QWidget *)> &prepare = {})
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                Recorder recorder;
                auto store = std::make_shared<kit::MemorySecureStore>();
                std::unique_ptr<QWidget> page(build(makeContext(recorder, store)));
                page->setAttribute(Qt::WA_DontShowOnScreen);
                page->resize(size);
                page->show();
                if (prepare)
                    prepare(page.get());
                QCoreApplication::processEvents();
                const QString file = m_out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                        .arg(name, languageCode(language))
                                                        .arg(size.width())
                                                        .arg(size.height()));
                QVERIFY2(page->grab().save(file), qPrintable(file));
            }
        }
    }

private slots:
    void initTestCase()
    {
        setUpApplication(m_server);
        const QByteArray dir = qgetenv("TERVALIN_SCREENSHOT_DIR");
        m_out = QDir(dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("tervalin-screenshots"))
                                   : QString::fromLocal8Bit(dir));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        g_previous = qInstallMessageHandler(recordWarnings);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::en, false));
    }

    void welcome()
    {
        render(QStringLiteral("welcome"), [](const AuthPageContext &c) {
            return new AuthScaffold(new WelcomePage(c.navigation), false, true, c.navigation);
        });
    }

    void login()
    {
        render(QStringLiteral("login"),
               [](const AuthPageContext &c) { return new AuthScaffold(new LoginPage(c), true, true, c.navigation); });
    }

    void loginWithErrors()
    {
        render(
            QStringLiteral("login-errors"),
            [](const AuthPageContext &c) { return new AuthScaffold(new LoginPage(c), true, true, c.navigation); },
            [](QWidget *page) {
                type(page, QStringLiteral("username"), QStringLiteral("progamer"));
                QTest::mouseClick(find<SubmitButton>(page, QStringLiteral("login_submit")), Qt::LeftButton);
            });
    }

    void registerAccount()
    {
        render(QStringLiteral("register"), [](const AuthPageContext &c) {
            return new AuthScaffold(new RegisterPage(c), true, false, c.navigation);
        });
    }

    void registerPlatforms()
    {
        render(
            QStringLiteral("register-platforms"),
            [](const AuthPageContext &c) { return new AuthScaffold(new RegisterPage(c), true, false, c.navigation); },
            [](QWidget *page) {
                setAccountStepPassed(true);
                auto *register_ = page->findChild<RegisterPage *>();
                register_->pager()->animateToPage(1, std::chrono::milliseconds(0));
                for (const char *chip : {"platform_chip_187", "platform_chip_4", "platform_chip_7"})
                    QTest::mouseClick(find<PlatformChip>(page, QString::fromLatin1(chip)), Qt::LeftButton);
            });
    }

    void recoverPassword()
    {
        render(QStringLiteral("recover-password"), [](const AuthPageContext &c) {
            return new AuthScaffold(new RecoverPasswordPage(c), true, true, c.navigation);
        });
    }

    void resetPassword()
    {
        m_server.replyAlways(ScriptedReply::json(user()));
        render(
            QStringLiteral("reset-password"),
            [](const AuthPageContext &c) {
                return new AuthScaffold(new ResetPasswordPage(c, QStringLiteral("token")), true, true, c.navigation);
            },
            [](QWidget *page) {
                auto *reset = page->findChild<ResetPasswordPage *>();
                QTRY_COMPARE(reset->checkState(), ResetPasswordPage::CheckState::loaded);
            });
    }

    void resetPasswordFailure()
    {
        m_server.replyAlways(ScriptedReply::json(QJsonObject{{"message", "MISSING_TOKEN"}}, 401));
        render(
            QStringLiteral("reset-password-failure"),
            [](const AuthPageContext &c) {
                return new AuthScaffold(new ResetPasswordPage(c, QStringLiteral("bad")), true, true, c.navigation);
            },
            [](QWidget *page) {
                auto *reset = page->findChild<ResetPasswordPage *>();
                QTRY_COMPARE(reset->checkState(), ResetPasswordPage::CheckState::failed);
            });
    }

    void noPageWarned() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n')))); }
};

QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"
