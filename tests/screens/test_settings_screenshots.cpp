// Renders the settings pages offscreen, in both languages, at the usual window
// size and at the minimum one, into PNG files, and fails when any of them makes
// Qt warn. scripts/screenshots.sh runs it with TERVALIN_SCREENSHOT_DIR set.

#include "settings_page_kit.h"

#include "components/platforms/platform_chip.h"
#include "i18n/language_settings.h"
#include "screens/settings/bug_report_form.h"
#include "screens/settings/edit_profile_page.h"
#include "screens/settings/profile_form.h"
#include "screens/settings/reports_page.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_menu.h"
#include "screens/settings/settings_page.h"
#include "screens/settings/square_crop_dialog.h"
#include "screens/settings/user_platforms_page.h"
#include "screens/settings/user_settings_view.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace settingskit;

namespace {

// A picture with no file behind it: initTestCase() saves it for the report form and cropDialog()
// passes it on directly. At 480 by 320 it is wider than tall, so a square crop has something to
// cut; the circle spans x 150 to 330 and y 70 to 250, inside the centred 320-pixel square.
QImage sample()
{
    // A new QImage of this size holds undefined pixels, so the gradient has to fill the whole
    // rectangle before anything is drawn on it.
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 320);
    gradient.setColorAt(0, QColor(0x3A0CA3));
    gradient.setColorAt(1, QColor(0xF72585));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawEllipse(QPoint(240, 160), 90, 90);
    return image;
}

} // namespace

class TestSettingsScreenshots : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    QDir m_out;
    QTemporaryDir m_files;

    using Build = std::function<QWidget *(Fixture &fixture)>;

    // Saves four pictures per name, two languages by two sizes, each from a fixture and page of
    // its own, so nothing typed or opened for one shows in the next. A failed check inside prepare
    // leaves only that lambda: the picture is still saved, but the test counts as failed.
    void render(const QString &name, const Build &build, const std::function<void(QWidget *)> &prepare = {})
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            // Set before build runs, so the page is created in the language that its file name
            // carries.
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                // Declared before the page and so destroyed after it, because the built page works
                // with this fixture's context.
                Fixture fixture;
                // The pages fill the content area of the signed-in frame, which
                // paints the window's background under them.
                std::unique_ptr<QWidget> page(new QWidget);
                page->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(page.get());
                layout->setContentsMargins(0, 0, 0, 0);
                // The layout makes the built widget a child of page, which then deletes it.
                layout->addWidget(build(fixture));
                // Must come before show(). The page then counts as visible and is laid out without
                // a window on screen, which the isVisible() checks in the prepare steps rely on.
                page->setAttribute(Qt::WA_DontShowOnScreen);
                page->resize(size);
                page->show();
                // Runs on a shown page, and before the passes below so that they also lay out what
                // it changed.
                if (prepare)
                    prepare(page.get());
                // Each nested layout settles in a pass of its own.
                for (int pass = 0; pass < 5; ++pass)
                    QCoreApplication::processEvents();
                // For example, "settings-reports" in English at the smaller size gives
                // settings-reports-en-1100x800.png.
                const QString file = m_out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                        .arg(name, languageCode(language))
                                                        .arg(size.width())
                                                        .arg(size.height()));
                QVERIFY2(page->grab().save(file), qPrintable(file));
                // Comes after the grab, so that a dialog opened by prepare is still in the
                // picture.
                closeOverlays(page.get());
            }
        }
    }

private slots:
    void initTestCase()
    {
        setUpApplication(m_server);
        m_out = screenshotkit::outputDir();
        // Creates the output directory itself with any missing parents, and also succeeds when it
        // already exists.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        // Lies in the temporary directory, which goes away with the test object.
        // reportsWithPicture() picks it by the same name.
        sample().save(m_files.filePath(QStringLiteral("screen.png")));
        // Switched on last, once the set-up is over; noPageWarned() reads the result.
        screenshotkit::recordWarnings();
    }

    void cleanupTestCase() { screenshotkit::finishRun(); }

    void settingsMenu()
    {
        render(
            QStringLiteral("settings"), [](Fixture &f) { return new SettingsPage(f.context()); },
            [](QWidget *page) {
                // The second card as the pointer sees it.
                auto *menu = page->findChild<SettingsMenu *>();
                // No real pointer hovers offscreen, so the card is sent an enter event by hand.
                // Index 1 is the second card.
                QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
                QCoreApplication::sendEvent(menu->cards()[1], &enter);
                // The card's hover animation settles before the picture.
                QTest::qWait(250);
            });
    }

    void editProfile()
    {
        // Scripted before render(), since each of its four fixtures loads the profile again.
        m_server.replyAlways(ScriptedReply::json(userJson()));
        render(
            QStringLiteral("settings-edit-profile"), [](Fixture &f) { return new EditProfilePage(f.context()); },
            [](QWidget *page) {
                auto *view = page->findChild<UserSettingsView *>();
                // The form may not exist until the profile has arrived, so the pointer is tested
                // first and the check is repeated until it holds or times out.
                QTRY_VERIFY(view->form() && view->form()->isVisible());
            });
    }

    void editProfileErrors()
    {
        m_server.replyAlways(ScriptedReply::json(userJson()));
        render(
            QStringLiteral("settings-edit-profile-errors"), [](Fixture &f) { return new EditProfilePage(f.context()); },
            [](QWidget *page) {
                auto *view = page->findChild<UserSettingsView *>();
                QTRY_VERIFY(view->form() && view->form()->isVisible());
                // One picture covers both fields: the username becomes "a_b" and the name is left
                // empty.
                retype(page, QStringLiteral("username"), QStringLiteral("a_b"));
                retype(page, QStringLiteral("name"), QString());
            });
    }

    void deleteAccountDialog()
    {
        m_server.replyAlways(ScriptedReply::json(userJson()));
        render(
            QStringLiteral("settings-delete-account"), [](Fixture &f) { return new EditProfilePage(f.context()); },
            [](QWidget *page) {
                auto *view = page->findChild<UserSettingsView *>();
                QTRY_VERIFY(view->form() && view->form()->isVisible());
                QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("delete_account_button")), Qt::LeftButton);
                // Waits only until the dialog exists; the event pass after it lets the dialog be
                // laid out.
                QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("delete_account_dialog")));
                QCoreApplication::processEvents();
            });
    }

    void editProfileFailedLoad()
    {
        m_server.replyAlways(ScriptedReply::dropped());
        render(
            QStringLiteral("settings-edit-profile-failed"), [](Fixture &f) { return new EditProfilePage(f.context()); },
            [](QWidget *page) {
                // Calls isVisible() straight on the lookup, so the page has to create this widget
                // up front and show it once the load fails.
                QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("user_settings_failed"))->isVisible());
            });
    }

    void platforms()
    {
        render(QStringLiteral("settings-platforms"), [](Fixture &f) { return new UserPlatformsPage(f.context()); });
    }

    void reports()
    {
        render(QStringLiteral("settings-reports"), [](Fixture &f) { return new ReportsPage(f.context()); });
    }

    void reportsWithPicture()
    {
        const QString picture = m_files.filePath(QStringLiteral("screen.png"));
        render(
            QStringLiteral("settings-reports-picture"),
            [picture](Fixture &f) {
                // Scripts the answer to the file choice, so choosePicture() can run without a
                // person picking a file.
                f.pickResults = {picture};
                return new ReportsPage(f.context());
            },
            [picture](QWidget *page) {
                auto *form = page->findChild<BugReportForm *>();
                form->choosePicture();
                // The path may arrive after the call returns, so the description and the picture
                // wait for it.
                QTRY_COMPARE(form->picture(), picture);
                retype(page, QStringLiteral("description"), QStringLiteral("The chat list jumps to the top"));
            });
    }

    // Bypasses render(): the dialog is saved once, in English and at its own size, so its file
    // name carries no size.
    void cropDialog()
    {
        // The pages before leave the last language of their loop, Spanish, in place.
        testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::en, false));
        auto *dialog = new SquareCropDialog(sample());
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        // show() returns at once, where exec() would block the test in the dialog's own event
        // loop.
        dialog->show();
        QCoreApplication::processEvents();
        QVERIFY(dialog->grab().save(m_out.filePath(QStringLiteral("settings-crop-dialog-en.png"))));
        delete dialog;
    }

    // Qt Test runs the slots in the order they are declared, so this one has to stay last to see
    // the warnings of every page above.
    void noPageWarned()
    {
        const QStringList &warnings = screenshotkit::recordedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSettingsScreenshots)
#include "test_settings_screenshots.moc"
