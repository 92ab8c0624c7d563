// Renders the signed-in frame offscreen, in English and Spanish, into PNG
// files: the side bar collapsed and expanded, the top bar with its back
// button, the page alone while the profile loads, and the error page. Fails
// when any of them makes Qt warn. scripts/screenshots.sh runs it with
// TERVALIN_SCREENSHOT_DIR=build/screenshots.

#include "shell_kit.h"

#include "i18n/app_locale.h"
#include "i18n/language_settings.h"
#include "database/app_database.h"
#include "database/tables/user_table.h"
#include "screens/dev/dev_page.h"
#include "screens/home/home_page.h"
#include "screens/platforms/platforms_page.h"
#include "components/buttons/link_button.h"
#include "screens/layout/error_page.h"
#include "screens/layout/side_bar.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <QEnterEvent>
#include <QTest>

#include <functional>

using namespace shellkit;

namespace {

// Has no co_await, so it finishes without suspending and the home page gets its profile at once.
QCoro::Task<std::optional<UserProfile>> loadedProfile(SessionLoadHooks)
{
    co_return UserProfile::fromJson(profileJson());
}

// The gate is created in the call and no handle to it is kept here to open it, so the load stays
// pending and the co_return is not reached.
QCoro::Task<std::optional<UserProfile>> neverLoaded(SessionLoadHooks)
{
    co_await waitAtGate(std::make_shared<ManualGate>());
    co_return std::nullopt;
}

// Stands in for the page's sleep whatever the duration, so no timed step can change the page
// before it is grabbed.
QCoro::Task<> neverEnds(std::chrono::milliseconds)
{
    co_await waitAtGate(std::make_shared<ManualGate>());
}

// The home page over a load that ends at once, or never.
std::function<QWidget *(const RouteState &)> homePage(bool loads)
{
    // Captures the flag by value, because the router calls this after homePage() has returned.
    // Each call fills new parts, as they are moved into the page.
    return [loads](const RouteState &) {
        HomePageParts parts;
        parts.loadSessionData = loads ? &loadedProfile : &neverLoaded;
        parts.sleep = &neverEnds;
        // Leaving for the login page and reporting a network error do nothing here, so neither can
        // alter the picture.
        parts.goToLogin = [] {};
        parts.showNetworkError = [](QWidget *) {};
        return new HomePage(std::move(parts));
    };
}

} // namespace

class TestShellScreenshots : public QObject
{
    Q_OBJECT

private:
    QDir m_out;

    using Prepare = std::function<void(Shell &shell)>;

    using ExtraRoutes = std::function<std::vector<RouteDef>()>;

    // Saves four pictures per name, two languages by two sizes, each from a new Shell. signedIn
    // picks the load that ends and also signs the shell in; false gives the load that never ends.
    // extra is a function rather than a list, so each Shell gets routes of its own.
    void render(const QString &name, bool signedIn, const Prepare &prepare, const ExtraRoutes &extra = {})
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                Shell shell(homePage(signedIn), extra ? extra() : std::vector<RouteDef>{});
                // The outlet is what gets grabbed, so its size is the picture's size. It is set
                // before the first route opens.
                shell.router->outlet()->resize(size);
                if (signedIn)
                    shell.signIn();
                shell.router->go(QStringLiteral("/home-user"));
                QCoreApplication::processEvents();
                // Some unread conversations, so the chat badge shows.
                shell.layout->sideBar()->setUnreadChats(3);
                // Runs with /home-user already open, so a page pushed here lies on top of it.
                if (prepare)
                    prepare(shell);
                QCoreApplication::processEvents();
                // For example, "shell-back" in Spanish at the larger size gives
                // shell-back-es-1280x800.png.
                const QString file = m_out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                        .arg(name, languageCode(language))
                                                        .arg(size.width())
                                                        .arg(size.height()));
                QVERIFY2(shell.router->outlet()->grab().save(file), qPrintable(file));
            }
        }
    }

private slots:
    void initTestCase()
    {
        setUpApplication();
        // Set once for the whole run. sideBarExpanded() relies on it: after its enter event it
        // gets a single event pass and no wait for an animation.
        SideBarFrame::setInstant(true);
        m_out = screenshotkit::outputDir();
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        screenshotkit::recordWarnings();
    }

    void cleanupTestCase() { screenshotkit::finishRun(); }

    void sideBarCollapsed() { render(QStringLiteral("shell-collapsed"), true, {}); }

    void sideBarExpanded()
    {
        render(QStringLiteral("shell-expanded"), true, [](Shell &shell) {
            // Stands in for the pointer, and goes to the frame around the side bar rather than to
            // the bar itself.
            QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(shell.layout->sideBarFrame(), &event);
        });
    }

    void topBarWithBack()
    {
        // push() keeps /home-user underneath, which gives the back button a page to return to.
        render(QStringLiteral("shell-back"), true,
               [](Shell &shell) { shell.router->push(QStringLiteral("/settings/edit-profile")); });
    }

    void platformsPage()
    {
        render(
            QStringLiteral("platforms-page"), true,
            [](Shell &shell) {
                shell.router->push(QStringLiteral("/platforms"));
                // Lets the pushed page settle before the chip is looked up. If the chip is not
                // found, the click is skipped and the picture is taken with nothing ticked.
                QCoreApplication::processEvents();
                // One chip ticked, as after a first tap.
                if (auto *chip
                    = shell.router->currentPage()->findChild<QAbstractButton *>(QStringLiteral("platform_chip_187")))
                    chip->click();
            },
            [] {
                return std::vector<RouteDef>{RouteDef{
                    QStringLiteral("/platforms"), {}, [](const RouteState &) { return new PlatformsPage; }, {}}};
            });
    }

    void devPage()
    {
        // Declared before the database, so the database is closed before its directory is removed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        AppDatabase db(DatabaseServer::start(dir.filePath(QStringLiteral("tervalin.sqlite"))));
        const QStringList tables{QStringLiteral("user")};
        auto seed = [](StoreSession &session) {
            for (int i = 0; i < 64; ++i) {
                UserCompanion user;
                // Twelve fixed characters plus the index as twelve zero-padded hex digits make a
                // 24-character id: index 10 ends in 00000000000a. The ids differ, so 64 separate
                // users are stored.
                user.id = QStringLiteral("65f0c2a9e4b0%1").arg(i, 12, 16, QLatin1Char('0'));
                user.name = QStringLiteral("Player %1").arg(i + 1);
                user.username = QStringLiteral("player%1").arg(i + 1);
                user.thumb = QStringLiteral("https://img.example/t/%1.jpg").arg(i + 1);
                user.image = QStringLiteral("https://img.example/i/%1.jpg").arg(i + 1);
                // Indexes 0, 5, 10 and so on up to 60 are active, which makes 13 active users and
                // 51 free ones, so both states appear in the data.
                user.subscriptionStatus = i % 5 == 0 ? SubscriptionStatus::active : SubscriptionStatus::free;
                session.insertOrUpdate(user);
            }
        };
        // Awaited before render(), so the rows are already stored when the first page reads them.
        testkit::awaitTask(db.write(tables, std::move(seed)));
        // The route lambdas copy this pointer, not the database. It stays valid because render()
        // returns before db goes out of scope.
        AppDatabase *store = &db;
        render(
            QStringLiteral("dev-page"), true,
            [](Shell &shell) {
                shell.router->push(QStringLiteral("/dev"));
                auto *page = qobject_cast<DevPage *>(shell.router->currentPage());
                // The cast gives null for any other page, which fails the check instead of
                // crashing. Otherwise this waits until the page has finished loading its rows.
                QTRY_VERIFY(page && !page->loading());
            },
            [store] {
                return std::vector<RouteDef>{RouteDef{
                    QStringLiteral("/dev"), {}, [store](const RouteState &) { return new DevPage(*store); }, {}}};
            });
    }

    void pageAloneWhileLoading() { render(QStringLiteral("shell-loading"), false, {}); }

    // Needs no Shell, as the error page is built directly, and has its own loop over the languages
    // at one size, which is why 1280x800 is fixed in the file name.
    void errorPage()
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            ErrorPage page(QStringLiteral("RouteError: RouteState: /user-chat needs an extra of type ChatUser"), [] {});
            page.setAttribute(Qt::WA_DontShowOnScreen);
            page.resize(1280, 800);
            page.show();
            // Toggles the details, so that the picture shows the page as it is after that click.
            QTest::mouseClick(page.detailsToggle(), Qt::LeftButton);
            QCoreApplication::processEvents();
            const QString file
                = m_out.filePath(QStringLiteral("error-page-%1-1280x800.png").arg(languageCode(language)));
            QVERIFY2(page.grab().save(file), qPrintable(file));
        }
    }

    // Has to stay the last slot: Qt Test runs them in declaration order, and this one checks the
    // warnings gathered from all the pages before it. The joined list becomes the failure message.
    void noPageWarned()
    {
        const QStringList &warnings = screenshotkit::recordedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestShellScreenshots)
#include "test_shell_screenshots.moc"
