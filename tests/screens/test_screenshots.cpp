// Renders every signed-out page offscreen, in both languages, at the usual
// window size and at the minimum one, into PNG files, and fails when any of
// them makes Qt warn. scripts/screenshots.sh runs it with
// TERVALIN_SCREENSHOT_DIR=build/screenshots.

#include "auth_page_kit.h"

#include "components/buttons/submit_button.h"
#include "components/forms/app_form.h"
#include "components/forms/date_field.h"
#include "components/forms/date_picker_popup.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/dropdown_menu.h"
#include "components/forms/validators.h"
#include "components/i18n/language_follower.h"
#include "components/media/network_avatar.h"
#include "components/platforms/platform_chip.h"
#include "i18n/language_settings.h"
#include "platform/network_image_cache.h"
#include "screens/auth/auth_scaffold.h"
#include "screens/auth/login_page.h"
#include "screens/auth/recover_password_page.h"
#include "screens/auth/register_page.h"
#include "screens/auth/reset_password_page.h"
#include "screens/auth/two_page_pager.h"
#include "screens/auth/welcome_page.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include <QBuffer>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>

using namespace authkit;

namespace {

// A stand-in profile picture, drawn here so no image file is needed.
QByteArray avatarPicture()
{
    // A new QImage holds undefined pixels. The gradient is painted over the whole rectangle first,
    // so none of them remain.
    QImage image(256, 256, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient sky(QPointF(90, 70), 260);
    sky.setColorAt(0, QColor(0x4c, 0xc9, 0xf0));
    sky.setColorAt(1, QColor(0x3a, 0x0c, 0xa3));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xd1, 0x66));
    painter.drawEllipse(QPointF(128, 110), 52, 52);
    painter.setBrush(QColor(0xf7, 0x25, 0x85));
    // This circle reaches from y 180 to y 400, but the image ends at 256, so only its top shows,
    // like shoulders below the head, which spans y 58 to 162.
    painter.drawEllipse(QPointF(128, 290), 110, 110);
    // Painting is ended before the image is encoded, so that the drawing is complete and the
    // painter no longer holds the image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into bytes. The format must stay PNG, because resetPassword()
    // serves this picture as image/png.
    image.save(&buffer, "PNG");
    return bytes;
}

// The shared date and drop-down fields in their states, for a look at them
// before a page of their own shows them.
QWidget *fieldGallery()
{
    // The returned page has no parent, so the caller owns it; render() and formFieldPopups() both
    // keep it in a unique_ptr. The layout makes the fields children of the page, where
    // formFieldPopups() finds two of them by name, so "availability" and "chosen_date" must not be
    // renamed here alone.
    const TextCatalog &texts = appTexts();
    auto *page = new QWidget;
    auto *form = new AppForm(page);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(48, 48, 48, 48);
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(20);

    auto *empty = new DateField(QStringLiteral("empty_date"), form);
    empty->setHint(texts.createMatch().date());
    auto *chosen = new DateField(QStringLiteral("chosen_date"), form);
    chosen->setHint(texts.createMatch().date());
    // The mode is set before the value because the value carries a time, 21:30, and not just a
    // day.
    chosen->setMode(DateField::Mode::dateTime);
    chosen->setValue(QDateTime(QDate(2026, 12, 18), QTime(21, 30)));
    auto *required = new DateField(QStringLiteral("required_date"), form);
    required->setHint(texts.createMatch().date());
    // This field has a rule but no value, so the validate() call at the end makes it show its
    // error.
    required->setValidator(validation::requiredRule(validation::requiredMessage(texts)));
    auto *disabled = new DateField(QStringLiteral("disabled_date"), form);
    disabled->setHint(texts.createMatch().date());
    disabled->setValue(QDateTime(QDate(2026, 12, 24), QTime(0, 0)));
    disabled->setEnabled(false);

    // The first number of each item is its value: setInitialValue(0) below selects the first
    // entry. The same list serves the field with a choice and the one without.
    const QList<DropdownItem> choices{
        {0, texts.profile().userPage().invitations().everyone(), AppIcon::checkCircle},
        {1, texts.profile().userPage().invitations().partners(), AppIcon::accountCircle},
        {2, texts.profile().userPage().invitations().no(), AppIcon::warning},
    };
    auto *availability = new DropdownFormField(QStringLiteral("availability"), form);
    availability->setLabel(texts.profile().userPage().invitations().title());
    availability->setItems(choices);
    availability->setInitialValue(0);
    auto *unchosen = new DropdownFormField(QStringLiteral("unchosen"), form);
    unchosen->setLabel(texts.profile().userPage().invitations().title());
    unchosen->setItems(choices);
    auto *type = new DropdownFormField(QStringLiteral("type"), form);
    type->setLabel(texts.reports().selectType());
    type->setPrefixIcon(AppIcon::warning);
    type->setItems({{0, texts.reports().appBug(), std::nullopt}, {1, texts.reports().other(), std::nullopt}});
    // No choice is made for this field, so it fails its rule in validate() and shows the error
    // state of a drop-down.
    type->setValidator(validation::requiredChoiceRule(validation::requiredSelectionMessage(texts)));
    auto *focused = new DropdownFormField(QStringLiteral("focused"), form);
    focused->setLabel(texts.reports().selectType());
    focused->setItems({{0, texts.reports().appBug(), std::nullopt}, {1, texts.reports().other(), std::nullopt}});
    // Value 1 selects the second item. With no rule set, this field is not affected by validate().
    focused->setInitialValue(1);

    grid->addWidget(empty, 0, 0);
    grid->addWidget(chosen, 1, 0);
    grid->addWidget(required, 2, 0);
    grid->addWidget(disabled, 3, 0);
    grid->addWidget(availability, 0, 1);
    grid->addWidget(unchosen, 1, 1);
    grid->addWidget(type, 2, 1);
    grid->addWidget(focused, 3, 1);
    // The empty fifth row takes the spare height, so the four rows of fields stay together at the
    // top instead of spreading over the page.
    grid->setRowStretch(4, 1);
    // Runs last, once the rules and values are in place. Only the two fields with a rule can fail,
    // so error and normal states appear side by side.
    form->validate();
    return page;
}

// The account the fake server returns for the reset-password page. That test replaces the image
// entry with an address on the server itself.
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

// QtTest runs the slots in the order they are declared. This is why noPageWarned() comes last: it
// judges the warnings of all the pages rendered above it.
class TestScreenshots : public QObject
{
    Q_OBJECT

private:
    // One server serves the whole run, so a reply set with replyAlways() stays in force for later
    // slots until another replaces it.
    FakeRestServer m_server;
    QDir m_out;

    using Build = std::function<QWidget *(const AuthPageContext &context)>;

    // Writes four files per name, two languages times two sizes, for example one ending in
    // 1280x800.png, and builds a new page for each. The optional prepare step acts on the page
    // once it is shown. A check that fails inside it leaves only that step, and the picture is
    // still taken.
    void render(const QString &name, const Build &build, const std::function<void(QWidget *)> &prepare = {})
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                // The recorder and the store are declared before the page, so they outlive it:
                // locals are destroyed in reverse order at the end of each pass.
                Recorder recorder;
                auto store = std::make_shared<kit::MemorySecureStore>();
                std::unique_ptr<QWidget> page(build(makeContext(recorder, store)));
                // Must be set before show(). The page then counts as visible and is laid out, but
                // no window appears on the screen.
                page->setAttribute(Qt::WA_DontShowOnScreen);
                page->resize(size);
                page->show();
                if (prepare)
                    prepare(page.get());
                // Gives pending layout requests and the effects of prepare() a chance to run
                // before the page is grabbed.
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
        m_out = screenshotkit::outputDir();
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        // Recording starts last, so only what the pages themselves cause is counted.
        screenshotkit::recordWarnings();
    }

    void cleanupTestCase() { screenshotkit::finishRun(); }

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
        // Only the username is filled in. The form is then submitted with the password left as it
        // was, which brings up the error state.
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
                // The account step is marked as passed instead of filling in its fields, so the
                // picture can go straight to the platforms.
                setAccountStepPassed(true);
                auto *register_ = page->findChild<RegisterPage *>();
                // Index 1 is the second page. With a duration of zero there is no animation to
                // wait for before the chips are clicked.
                register_->pager()->animateToPage(1, std::chrono::milliseconds(0));
                // Three chips are clicked and the others left alone, so the picture shows both
                // chosen and unchosen ones.
                for (const char *chip : {"platform_chip_187", "platform_chip_4", "platform_chip_7"})
                    QTest::mouseClick(find<PlatformChip>(page, QString::fromLatin1(chip)), Qt::LeftButton);
            });
    }

    // Scrolled to its end: the "Sign Up!" button right under the grid.
    void registerPlatformsEnd()
    {
        render(
            QStringLiteral("register-platforms-end"),
            [](const AuthPageContext &c) { return new AuthScaffold(new RegisterPage(c), true, false, c.navigation); },
            [](QWidget *page) {
                setAccountStepPassed(true);
                auto *register_ = page->findChild<RegisterPage *>();
                register_->pager()->animateToPage(1, std::chrono::milliseconds(0));
                QTest::mouseClick(find<PlatformChip>(page, QStringLiteral("platform_chip_187")), Qt::LeftButton);
                // The scroll range depends on the layout. Events are processed first, so that
                // maximum() below belongs to the page as it now stands and not to an earlier size.
                QCoreApplication::processEvents();
                auto *scroll = find<QScrollArea>(page, QStringLiteral("register_platforms_scroll"));
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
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
        // A new folder for each run keeps the image cache empty at the start, so the picture
        // really has to be fetched. The folder is removed when the slot returns.
        QTemporaryDir folder;
        NetworkImageCacheOptions options;
        options.folder = folder.path();
        auto cache = std::make_shared<NetworkImageCache>(options);
        const QByteArray picture = avatarPicture();
        // The router answers only the picture's path. For any other request it returns nullopt,
        // which leaves the answer to the reply set with replyAlways() below.
        m_server.setRouter([picture](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path == QLatin1String("/pictures/ana.png"))
                return ScriptedReply::text(picture, 200, "image/png");
            return std::nullopt;
        });
        QJsonObject withPicture = user();
        withPicture.insert(QStringLiteral("image"), m_server.url(QStringLiteral("/pictures/ana.png")));
        m_server.replyAlways(ScriptedReply::json(withPicture));
        render(
            QStringLiteral("reset-password"),
            [cache](const AuthPageContext &c) {
                // The context arrives as const, so a copy is changed. The lambda holds the cache
                // by shared pointer, and all four pages rendered here use the same one.
                AuthPageContext context = c;
                context.imageCache = [cache] { return cache; };
                return new AuthScaffold(new ResetPasswordPage(context, QStringLiteral("token")), true, true,
                                        c.navigation);
            },
            [](QWidget *page) {
                auto *reset = page->findChild<ResetPasswordPage *>();
                // Two waits in order: first the token check has to succeed, then the avatar's
                // picture has to arrive. Without the second, the grab could catch the avatar
                // before its picture is there.
                QTRY_COMPARE(reset->checkState(), ResetPasswordPage::CheckState::loaded);
                auto *avatar = page->findChild<NetworkAvatar *>();
                QTRY_COMPARE(avatar->pictureState(), NetworkAvatar::PictureState::shown);
            });
        // Removes the router, so the slots that follow get only their scripted replies.
        m_server.setRouter({});
    }

    void resetPasswordFailure()
    {
        // Replaces the successful reply of the slot before. It stays in force for all four
        // renderings, each of which makes its own check.
        m_server.replyAlways(ScriptedReply::json(QJsonObject{{"message", "MISSING_TOKEN"}}, 401));
        render(
            QStringLiteral("reset-password-failure"),
            [](const AuthPageContext &c) {
                return new AuthScaffold(new ResetPasswordPage(c, QStringLiteral("bad")), true, true, c.navigation);
            },
            [](QWidget *page) {
                auto *reset = page->findChild<ResetPasswordPage *>();
                // The refusal comes back asynchronously; without this wait the picture could show
                // the check still running.
                QTRY_COMPARE(reset->checkState(), ResetPasswordPage::CheckState::failed);
            });
    }

    void formFields()
    {
        render(QStringLiteral("form-fields"), [](const AuthPageContext &) { return fieldGallery(); });
    }

    // The two pop-ups are windows of their own: each is grabbed open.
    void formFieldPopups()
    {
        // render() does not fit here, because it grabs the page itself and keeps it off the
        // screen. These pages are really shown, and the test waits for the window to be exposed
        // before sending keys.
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            std::unique_ptr<QWidget> page(fieldGallery());
            page->resize(1280, 800);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
            auto *availability = page->findChild<DropdownFormField *>(QStringLiteral("availability"));
            availability->setFocus();
            QTest::keyClick(availability, Qt::Key_Space);
            // The field starts at value 0, so Down moves the current row to 1 without choosing it.
            // The picture thus has the chosen row and the current row apart.
            QTest::keyClick(availability->menu(), Qt::Key_Down);
            QVERIFY(availability->menuOpen());
            const QString code = languageCode(language);
            QVERIFY(availability->grab().save(m_out.filePath(QStringLiteral("form-fields-dropdown-%1.png").arg(code))));
            QVERIFY(availability->menu()->grab().save(
                m_out.filePath(QStringLiteral("form-fields-dropdown-menu-%1.png").arg(code))));
            // The menu is closed again before the date field takes the focus and opens its own
            // pop-up.
            QTest::keyClick(availability->menu(), Qt::Key_Escape);

            // This field holds 18 December 2026 at 21:30 in date and time mode, so the picker is
            // pictured with a value already set.
            auto *date = page->findChild<DateField *>(QStringLiteral("chosen_date"));
            date->setFocus();
            QTest::keyClick(date, Qt::Key_Space);
            QVERIFY(date->pickerOpen());
            QVERIFY(date->picker()->grab().save(
                m_out.filePath(QStringLiteral("form-fields-date-picker-%1.png").arg(code))));
            // Closed by key before the page, and the field that opened the picker, are destroyed
            // at the end of the pass.
            QTest::keyClick(date->picker(), Qt::Key_Escape);
        }
    }

    void noPageWarned()
    {
        const QStringList &warnings = screenshotkit::recordedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"
