/*
 * Drives the settings pages as a user would, with clicks, typing and keys, and checks what reaches
 * the fake backend, what the page shows and what becomes of the profile state. Each test gets a
 * new fixture, which supplies the context of the pages and records navigations, sign-outs and file
 * picks instead of carrying them out. A test scripts the server's reply first, then acts, waits
 * for the outcome, and inspects the last request, the toasts and the error dialogs. Tests that
 * expect no request let the event loop turn once before counting.
 */
#include "settings_page_kit.h"

#include "blocs/settings/settings_profile_bloc.h"
#include "components/buttons/outlined_button.h"
#include "components/buttons/submit_button.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/dropdown_menu.h"
#include "components/media/image_drop_zone.h"
#include "components/platforms/platform_chip.h"
#include "components/text/plain_text.h"
#include "i18n/language_settings.h"
#include "screens/settings/bug_report_form.h"
#include "screens/settings/delete_account_button.h"
#include "screens/settings/delete_account_dialog.h"
#include "screens/settings/edit_profile_page.h"
#include "screens/settings/profile_form.h"
#include "screens/settings/reports_page.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_context.h"
#include "screens/settings/settings_menu.h"
#include "screens/settings/settings_page.h"
#include "screens/settings/user_platforms_page.h"
#include "screens/settings/user_settings_view.h"
#include "support/await_task.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace settingskit;

// The pages are locals or unique pointers inside the test functions, so they are gone before
// cleanup() destroys the fixture whose context they were given.
class TestSettingsPages : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, so init() resets it: a reply or a recorded request left behind would
    // upset the counts of the next test.
    FakeRestServer m_server;
    std::unique_ptr<Fixture> m_fixture;
    // Holds the picture for the bug report and is removed with the test object.
    QTemporaryDir m_files;

    QString picturePath()
    {
        // The file is written on the first call and reused afterwards. Its name matters:
        // bugReportWithAPicture() looks for "screen.png" in the request body.
        const QString path = m_files.filePath(QStringLiteral("screen.png"));
        if (!QFile::exists(path)) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::magenta);
            image.save(path);
        }
        return path;
    }

    // The edit-profile page with its profile loaded from the fake backend.
    std::unique_ptr<EditProfilePage> loadedProfilePage()
    {
        // The reply is queued before the page is shown, because the page asks for its profile
        // without further prompting.
        m_server.enqueue(ScriptedReply::json(userJson()));
        auto page = std::make_unique<EditProfilePage>(m_fixture->context());
        showPage(page.get());
        // QTRY_VERIFY returns without a value when it fails, which would not compile in a function
        // that returns a pointer, hence the lambda. After a failure the page is still returned,
        // with the failure recorded.
        [&] { QTRY_VERIFY(page->view()->form() && page->view()->form()->isVisible()); }();
        // Forgets the request that loaded the profile, so a test can expect 0 requests, or exactly
        // one to a path. Tests queue their own replies only after this call.
        m_server.clear();
        return page;
    }

private slots:
    void initTestCase() { setUpApplication(m_server); }

    void init()
    {
        // init() and cleanup() run around each row of a data-driven test too, so rows do not share
        // a fixture or recorded requests.
        resetServer(m_server);
        m_fixture = std::make_unique<Fixture>();
    }

    void cleanup()
    {
        m_fixture.reset();
        // Done here and not at the end of the test that switches to Spanish, so that English
        // returns even when that test stops at a failed check. The other tests compare English
        // texts.
        testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::en, false));
    }

    // Four cards, two to a row at any width; a click opens the page on top of
    // the menu; the media card stays English in Spanish.
    void menuCardsOpenTheirPages()
    {
        SettingsPage page(m_fixture->context());
        showPage(&page);
        SettingsMenu *menu = page.menu();
        QCOMPARE(menu->cards().size(), 4);
        for (const int width : {500, 900}) {
            // The menu is sized by hand to its own height for the width, so the rows are checked
            // free of the page's layout.
            menu->resize(width, menu->heightForWidth(width));
            QCoreApplication::processEvents();
            // Two columns share the width with a gap of 20 between them: 500 gives cards of 240,
            // and 900 gives cards of 440.
            QCOMPARE(menu->cards()[0]->width(), (width - 20) / 2);
            QCOMPARE(menu->cards()[1]->y(), menu->cards()[0]->y());
            // The third card has to begin a second row, even at 900, where more than two cards
            // might seem to fit.
            QVERIFY(menu->cards()[2]->y() > menu->cards()[0]->y());
        }
        // The fixture only records the navigation, so the menu stays in place and the four cards
        // can be clicked one after another.
        for (SettingsCard *card : menu->cards())
            QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(m_fixture->navigations,
                 (QStringList{"push /settings/edit-profile", "push /settings/platforms", "push /settings/media",
                              "push /settings/reports"}));
        // Enter on a focused card opens it as well.
        menu->cards()[1]->setFocus(Qt::TabFocusReason);
        // This is the fifth navigation, after the four clicks, and repeats the second card's path.
        QTest::keyClick(menu->cards()[1], Qt::Key_Return);
        QTRY_COMPARE(m_fixture->navigations.size(), 5);
        QCOMPARE(m_fixture->navigations.last(), QStringLiteral("push /settings/platforms"));

        testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::es, false));
        QCOMPARE(menu->cards()[2]->item().title, QStringLiteral("Media Settings"));
        QCOMPARE(menu->cards()[2]->item().description, QStringLiteral("Configure camera and microphone"));
        // The new texts may reach the cards a little later, so the first title is waited for. The
        // test asks only that it differs from the English one, which leaves translators free to
        // reword it.
        QTRY_VERIFY(menu->cards()[0]->item().title != QStringLiteral("You"));
        QVERIFY(menu->cards()[3]->item().title != QStringLiteral("Send feedback"));
    }

    // A failed load says so with a retry instead of a spinner forever; the
    // retry loads the profile and shows the form.
    void failedProfileLoadOffersARetry()
    {
        // The connection is dropped for each request, not just the first, so a repeated attempt
        // could not succeed unnoticed.
        m_server.replyAlways(ScriptedReply::dropped());
        EditProfilePage page(m_fixture->context());
        showPage(&page);
        auto *failed = find<QWidget>(&page, QStringLiteral("user_settings_failed"));
        QTRY_VERIFY(failed->isVisible());
        QVERIFY(!find<QWidget>(&page, QStringLiteral("user_settings_loading"))->isVisible());
        // The form is built only once there is a profile to fill it with, so after a failed load
        // there must be none.
        QVERIFY(!page.view()->form());
        QCOMPARE(find<PlainText>(&page, QStringLiteral("user_settings_error"))->text(),
                 QStringLiteral("Network error"));
        // The working reply has to replace the dropped one before the retry is clicked. Its name
        // differs from the default profile, which proves that the data came from this second load.
        m_server.replyAlways(ScriptedReply::json(userJson(QStringLiteral("Ana Maria"))));
        QTest::mouseClick(find<OutlinedButton>(&page, QStringLiteral("user_settings_retry")), Qt::LeftButton);
        QTRY_VERIFY(page.view()->form() && page.view()->form()->isVisible());
        QCOMPARE(m_fixture->profile->state().name, QStringLiteral("Ana Maria"));
        QCOMPARE(edit(&page, QStringLiteral("name"))->text(), QStringLiteral("Ana Maria"));
    }

    // Each row breaks one rule, several of them by the smallest step: 21 characters where 20 are
    // allowed, or an email address whose domain has no dot.
    void invalidProfileFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "name"
                                    << ""
                                    << "This field is required";
        QTest::newRow("name of 21") << "name" << QString(21, u'a') << "Maximum 20 characters";
        QTest::newRow("username of 2") << "username"
                                       << "ab"
                                       << "Invalid username";
        QTest::newRow("username with underscore") << "username"
                                                  << "ana_1"
                                                  << "Invalid username";
        QTest::newRow("bad email") << "email"
                                   << "ana@example"
                                   << "Invalid email address";
    }

    void invalidProfileFieldsSendNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        auto page = loadedProfilePage();
        // Only one field is changed. The others keep the valid values of the loaded profile, so
        // the message can come from this field alone.
        retype(page.get(), field, value);
        QTest::mouseClick(find<SubmitButton>(page.get(), QStringLiteral("profile_submit")), Qt::LeftButton);
        QCOMPARE(input(page.get(), field)->errorText(), message);
        // A refused form must not be left busy, or the user could not submit it again after
        // correcting the field.
        QVERIFY(!page->view()->form()->busy());
        // One turn of the event loop: a queued request would be out by now.
        QTest::qWait(0);
        // loadedProfilePage() cleared the request that loaded the page, so any request counted
        // here would come from the refused save.
        QCOMPARE(m_server.requests().size(), 0);
    }

    // The save sends the four fields once, however often the button is pressed
    // while it runs; the card keeps the name it was built with.
    void profileSaveSucceeds()
    {
        auto page = loadedProfilePage();
        // The reply echoes the two changes made below, the name and availability 1, as a backend
        // would after saving them.
        QJsonObject saved = userJson(QStringLiteral("Ana B"));
        saved.insert("availability", 1);
        m_server.enqueue(ScriptedReply::json(saved));
        retype(page.get(), QStringLiteral("name"), QStringLiteral("Ana B"));
        auto *availability = find<DropdownFormField>(page.get(), QStringLiteral("availability"));
        QCOMPARE(availability->value(), QVariant(0));
        QCOMPARE(availability->currentText(), QStringLiteral("Whatever, i want to play"));
        QTest::mouseClick(availability, Qt::LeftButton, {}, availability->rect().center());
        QVERIFY(availability->menuOpen());
        // rowRect() is in the menu's own coordinates, which suits the mouse events, as they are
        // sent to the menu. Row 1 is the second choice.
        const QPoint partners = availability->menu()->rowRect(1).center();
        // The pointer is moved to the row before the click, as it would be with a real mouse.
        QTest::mouseMove(availability->menu(), partners);
        QTest::mouseClick(availability->menu(), Qt::LeftButton, {}, partners);
        QVERIFY(!availability->menuOpen());
        QCOMPARE(availability->value(), QVariant(1));
        auto *submit = find<SubmitButton>(page.get(), QStringLiteral("profile_submit"));
        QTest::mouseClick(submit, Qt::LeftButton);
        // Loading has to begin within the click itself, before the event loop runs again. That is
        // what makes the second submit below come too late.
        QVERIFY(submit->loading());
        page->view()->form()->submit(); // ignored while busy
        QTRY_VERIFY(!submit->loading());
        // Counts the requests to this path after the reply has come in; a second submit that got
        // through would make it 2.
        QCOMPARE(requestsTo(m_server, QStringLiteral("/user/update")), 1);
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("PUT"));
        // JSON objects compare by content and not by key order. The match is exact, so an extra
        // field in the request would fail as well.
        QCOMPARE(
            request.json().toObject(),
            (QJsonObject{{"name", "Ana B"}, {"username", "ana1"}, {"email", "ana@example.com"}, {"availability", 1}}));
        const QList<ShownToast> shown = toasts(page.get());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Updated!"));
        QCOMPARE(shown.first().kind, ToastKind::success);
        QCOMPARE(shown.first().duration, std::chrono::milliseconds(2000));
        // The profile state may be updated after the button has stopped loading, so it is waited
        // for.
        QTRY_COMPARE(m_fixture->profile->state().name, QStringLiteral("Ana B"));
        QCOMPARE(m_fixture->profile->state().availability, UserAvailability::partners);
        QCOMPARE(find<PlainText>(page.get(), QStringLiteral("user_settings_name"))->text(), QStringLiteral("Ana"));
        // The toast may still be up, so it is closed before the page goes at the end of the test.
        closeOverlays(page.get());
    }

    // The thrown error map's code, translated, in the error dialog; nothing changes.
    void profileSaveRefusalShowsTheServerReason_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("username in use") << ScriptedReply::json(QJsonObject{{"message", "USERNAME_IN_USE"}}, 409)
                                         << "Username in use";
        // The server's message may be a plain code or a list of codes. This row covers the list,
        // the one above the plain form.
        QTest::newRow("email date limit")
            << ScriptedReply::json(QJsonObject{{"message", QJsonArray{"EMAIL_DATE_LIMIT"}}}, 400)
            << "You must wait at least 15 days to update your email";
        QTest::newRow("no reply") << ScriptedReply::dropped() << "Network error";
    }

    void profileSaveRefusalShowsTheServerReason()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, dialog);
        auto page = loadedProfilePage();
        m_server.enqueue(reply);
        retype(page.get(), QStringLiteral("username"), QStringLiteral("taken1"));
        // Pressing Return in another field than the edited one must submit the whole form, just as
        // the button does.
        QTest::keyClick(edit(page.get(), QStringLiteral("email")), Qt::Key_Return);
        // Compares the whole list, so a second error dialog for the same refusal would fail the
        // test too.
        QTRY_COMPARE(errorDialogs(page.get()), QStringList{dialog});
        QVERIFY(!page->view()->form()->busy());
        QCOMPARE(m_fixture->profile->state().username, QStringLiteral("ana1"));
        // The refused name stays in the field for the user to correct, while the profile state
        // above still holds the old one.
        QCOMPARE(edit(page.get(), QStringLiteral("username"))->text(), QStringLiteral("taken1"));
        closeOverlays(page.get());
    }

    // A wrong password keeps the dialog open with the reason; the right one
    // deletes, says so in red, signs out and leaves for "/" a second later.
    void accountDeletion()
    {
        auto page = loadedProfilePage();
        QTest::mouseClick(find<DeleteAccountButton>(page.get(), QStringLiteral("delete_account_button")),
                          Qt::LeftButton);
        auto *button = find<DeleteAccountButton>(page.get(), QStringLiteral("delete_account_button"));
        // A QPointer, because the dialog may be deleted once it closes; the pointer then becomes
        // null instead of dangling.
        QPointer<DeleteAccountDialog> dialog = button->dialog();
        QVERIFY(dialog);
        QCOMPARE(find<QLabel>(dialog, QStringLiteral("delete_account_username"))->text(), QStringLiteral("@ana1"));

        // Empty: the field's message, nothing sent.
        QTest::mouseClick(find<QWidget>(dialog, QStringLiteral("delete_account_confirm")), Qt::LeftButton);
        QCOMPARE(input(dialog, QStringLiteral("password"))->errorText(), QStringLiteral("This field is required"));
        QCOMPARE(m_server.requests().size(), 0);

        // The refusal comes with status 401. It must be taken as a wrong password and not as the
        // end of the session, which is why no sign-out is expected below.
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"message", "WRONG_PASSWORD"}}, 401));
        retype(dialog, QStringLiteral("password"), QStringLiteral("not-it"));
        QTest::keyClick(edit(dialog, QStringLiteral("password")), Qt::Key_Return);
        QTRY_COMPARE(errorDialogs(page.get()), QStringList{"Wrong password"});
        QVERIFY(dialog && !dialog->isClosing());
        QCOMPARE(m_fixture->signOuts, 0);
        // Goes through the open modals and closes only the error dialog. The deletion dialog has
        // to stay open for the second attempt.
        for (ModalBarrier *modal : OverlayHost::of(page.get()).modals())
            if (qobject_cast<AlertDialog *>(modal))
                modal->done(ModalBarrier::dismissed);

        m_server.enqueue(ScriptedReply::json(QJsonObject{{"ok", true}}));
        retype(dialog, QStringLiteral("password"), QStringLiteral("secret1"));
        QTest::mouseClick(find<QWidget>(dialog, QStringLiteral("delete_account_confirm")), Qt::LeftButton);
        // Signing out follows the server's answer, so it is waited for. By then the last recorded
        // request is the successful deletion.
        QTRY_COMPARE(m_fixture->signOuts, 1);
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("DELETE"));
        QCOMPARE(request.json().toObject().value("password").toString(), QStringLiteral("secret1"));
        // Either state will do: the dialog has already been deleted, or it is still playing its
        // closing.
        QTRY_VERIFY(!dialog || dialog->isClosing());
        const QList<ShownToast> shown = toasts(page.get());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Your account has been deleted"));
        QCOMPARE(shown.first().kind, ToastKind::error);
        QCOMPARE(shown.first().duration, std::chrono::milliseconds(5000));
        // Nothing may navigate yet, because the user is to see the toast first. The fixture
        // collects delayed calls with their delay, so the test can check the 1000 ms without
        // waiting for them.
        QVERIFY(m_fixture->navigations.isEmpty());
        QCOMPARE(m_fixture->delayed.size(), std::size_t(1));
        QCOMPARE(m_fixture->delayed.front().delay, std::chrono::milliseconds(1000));
        // Runs the collected call at once; only now does the navigation to "/" appear.
        m_fixture->runDelayed();
        QCOMPARE(m_fixture->navigations, QStringList{"go /"});
        closeOverlays(page.get());
    }

    void platformsNeedOne()
    {
        UserPlatformsPage page(m_fixture->context());
        showPage(&page);
        // The selection starts from the platforms in the fixture's profile, 187 and 4, so two
        // clicks are enough to empty it.
        QCOMPARE(page.selection(), (QList<int>{187, 4}));
        QTest::mouseClick(find<PlatformChip>(&page, QStringLiteral("platform_chip_187")), Qt::LeftButton);
        QTest::mouseClick(find<PlatformChip>(&page, QStringLiteral("platform_chip_4")), Qt::LeftButton);
        QVERIFY(page.selection().isEmpty());
        QTest::mouseClick(find<SubmitButton>(&page, QStringLiteral("platforms_submit")), Qt::LeftButton);
        // The toast is expected right after the click, with no waiting, since the choice is
        // checked on the page before anything is sent.
        const QList<ShownToast> shown = toasts(&page);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("You need to select at least one platform"));
        QCOMPARE(shown.first().kind, ToastKind::error);
        QCOMPARE(shown.first().duration, std::chrono::milliseconds(2000));
        // One turn of the event loop: a queued request would be out by now.
        QTest::qWait(0);
        QCOMPARE(m_server.requests().size(), 0);
        closeOverlays(&page);
    }

    void platformsSaveOutcomes_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("dialogStart");
        QTest::addColumn<bool>("saved");
        QJsonObject user = userJson();
        // The saved profile includes 7, the platform the test adds to 187 and 4.
        user.insert("platforms", QJsonArray{187, 4, 7});
        QTest::newRow("saved") << ScriptedReply::json(user) << "Updated platforms!"
                               << "" << true;
        // Here the request itself goes through, but the body reports an error. The page shows that
        // as a toast, while the status 500 in the row below leads to a dialog.
        QTest::newRow("error reply") << ScriptedReply::json(QJsonObject{{"error", true}, {"message", "X"}})
                                     << "Error updating"
                                     << "" << false;
        QTest::newRow("request fails") << ScriptedReply::json(QJsonObject{{"message", "SERVER_DOWN"}}, 500) << ""
                                       << "Backend Error [500]" << false;
    }

    void platformsSaveOutcomes()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, toast);
        QFETCH(QString, dialogStart);
        QFETCH(bool, saved);
        UserPlatformsPage page(m_fixture->context());
        showPage(&page);
        m_server.enqueue(reply);
        // Adds 7 behind the two platforms already chosen. The order counts, because JSON arrays
        // and lists compare element by element.
        QTest::mouseClick(find<PlatformChip>(&page, QStringLiteral("platform_chip_7")), Qt::LeftButton);
        auto *submit = find<SubmitButton>(&page, QStringLiteral("platforms_submit"));
        QTest::mouseClick(submit, Qt::LeftButton);
        QVERIFY(submit->loading());
        QTRY_VERIFY(!submit->loading());
        QCOMPARE(requestsTo(m_server, QStringLiteral("/user/update")), 1);
        QCOMPARE(m_server.lastRequest().method, QByteArray("PUT"));
        // The request carries the platforms alone, so saving them cannot overwrite the name or the
        // email.
        QCOMPARE(m_server.lastRequest().json().toObject(), (QJsonObject{{"platforms", QJsonArray{187, 4, 7}}}));
        const QList<ShownToast> shown = toasts(&page);
        // When a row expects no toast, the failure has to appear in exactly one error dialog
        // instead.
        if (toast.isEmpty()) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(errorDialogs(&page).size(), 1);
            // Only the start of the text is compared, so the row does not depend on what follows
            // the status number.
            QVERIFY2(errorDialogs(&page).first().startsWith(dialogStart), qPrintable(errorDialogs(&page).first()));
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().title, toast);
            QCOMPARE(shown.first().kind, saved ? ToastKind::success : ToastKind::error);
            // Success and refusal both stay for 3000 ms, longer than the 2000 ms of the toast
            // about an empty selection.
            QCOMPARE(shown.first().duration, std::chrono::milliseconds(3000));
        }
        // After a failure the profile must still hold 187 and 4; only a successful save adds 7 to
        // it.
        QTRY_COMPARE(m_fixture->profile->state().platforms, saved ? (QList<int>{187, 4, 7}) : (QList<int>{187, 4}));
        // The ticks stay as the user left them.
        QCOMPARE(page.selection(), (QList<int>{187, 4, 7}));
        closeOverlays(&page);
    }

    void bugReportNeedsAValidDescriptionAndAPicture()
    {
        ReportsPage page(m_fixture->context());
        showPage(&page);
        // Nine characters, one short of the minimum. The ten typed further down are just enough,
        // so both sides of the limit are tested.
        retype(&page, QStringLiteral("description"), QStringLiteral("123456789"));
        QTest::mouseClick(find<SubmitButton>(&page, QStringLiteral("report_submit")), Qt::LeftButton);
        QCOMPARE(input(&page, QStringLiteral("description"))->errorText(), QStringLiteral("Minimum 10 characters"));
        // The text is checked before the picture: while the description is too short, the missing
        // picture is not mentioned yet.
        QVERIFY(toasts(&page).isEmpty());

        retype(&page, QStringLiteral("description"), QStringLiteral("1234567890"));
        QTest::mouseClick(find<SubmitButton>(&page, QStringLiteral("report_submit")), Qt::LeftButton);
        // With ten characters the earlier message has to go away, and what remains is the toast
        // about the missing picture.
        QCOMPARE(input(&page, QStringLiteral("description"))->errorText(), QString());
        const QList<ShownToast> shown = toasts(&page);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Required field"));
        QCOMPARE(shown.first().kind, ToastKind::error);
        QCOMPARE(shown.first().duration, std::chrono::milliseconds(2000));
        // One turn of the event loop: a queued request would be out by now.
        QTest::qWait(0);
        QCOMPARE(m_server.requests().size(), 0);
        closeOverlays(&page);
    }

    // A picture chosen, a cancelled pick keeping it; the report goes out as
    // multipart and closes the page, or fails and keeps everything.
    void bugReportWithAPicture_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("sent") << true;
        QTest::newRow("failing") << false;
    }

    void bugReportWithAPicture()
    {
        QFETCH(bool, succeeds);
        ReportsPage page(m_fixture->context());
        showPage(&page);
        // The fixture hands these out in order, one for each pick: first a path, then nullopt,
        // which stands for a cancelled dialog.
        m_fixture->pickResults = {picturePath(), std::nullopt};
        auto *zone = find<ImageDropZone>(&page, QStringLiteral("report_picture"));
        QTest::mouseClick(zone, Qt::LeftButton);
        QTRY_COMPARE(zone->imagePath(), picturePath());
        QTest::mouseClick(zone, Qt::LeftButton); // cancelled
        // The second pick is waited for by its count. The path is meant to stay the same, so
        // checking it alone could pass before the pick was over.
        QTRY_COMPARE(m_fixture->picks, 2);
        QCOMPARE(zone->imagePath(), picturePath());

        auto *type = find<DropdownFormField>(&page, QStringLiteral("type"));
        QCOMPARE(type->value(), QVariant(0));
        type->setFocus(Qt::TabFocusReason);
        // The menu is worked by keyboard alone here: Space opens it, Down goes from row 0 to row
        // 1, and Return chooses that row and closes it.
        QTest::keyClick(type, Qt::Key_Space);
        QVERIFY(type->menuOpen());
        QTest::keyClick(type->menu(), Qt::Key_Down);
        QTest::keyClick(type->menu(), Qt::Key_Return);
        QVERIFY(!type->menuOpen());
        QCOMPARE(type->value(), QVariant(1));
        retype(&page, QStringLiteral("description"), QStringLiteral("It crashes when I press start"));
        // Both outcomes take the same steps up to this point and differ only in the reply: the
        // created report, or a status 500.
        m_server.enqueue(succeeds ? ScriptedReply::json(QJsonObject{{"_id", "r1"},
                                                                    {"type", 1},
                                                                    {"user", "user-7"},
                                                                    {"description", "It crashes when I press start"},
                                                                    {"media", "https://cdn.example/r1.png"},
                                                                    {"date", "2026-12-16T10:00:00.000Z"},
                                                                    {"status", 0}})
                                  : ScriptedReply::json(QJsonObject{{"message", "SERVER_DOWN"}}, 500));
        auto *submit = find<SubmitButton>(&page, QStringLiteral("report_submit"));
        QTest::mouseClick(submit, Qt::LeftButton);
        QVERIFY(submit->loading());
        // Besides showing that it is loading, the button is disabled, and a direct call to
        // submit() has to be ignored too.
        QVERIFY(!submit->isEnabled());
        page.form()->submit(); // ignored while busy
        QTRY_VERIFY(!submit->loading());
        QCOMPARE(requestsTo(m_server, QStringLiteral("/reports/create-bug-report")), 1);
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
        // In a multipart body a blank line separates a part's headers from its value. This finds
        // the type sent as the plain text 1, the row chosen above.
        QVERIFY(request.body.contains("name=\"type\"\r\n\r\n1\r\n"));
        QVERIFY(request.body.contains("It crashes when I press start"));
        // Only the file's name is sent, without the folder it lies in on the user's machine.
        QVERIFY(request.body.contains("name=\"media\"; filename=\"screen.png\""));
        const QList<ShownToast> shown = toasts(&page);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title,
                 succeeds ? QStringLiteral("Report created") : QStringLiteral("Error creating report"));
        QCOMPARE(shown.first().kind, succeeds ? ToastKind::success : ToastKind::error);
        QCOMPARE(shown.first().duration, std::chrono::milliseconds(2000));
        // A sent report leaves the page with a "pop". After a failure no navigation may happen,
        // since the user would lose what was entered.
        QCOMPARE(m_fixture->navigations, succeeds ? QStringList{"pop"} : QStringList{});
        if (!succeeds) {
            QCOMPARE(edit(&page, QStringLiteral("description"))->text(),
                     QStringLiteral("It crashes when I press start"));
            // The picture and the text both survive a failure, so the report can be sent again
            // without starting over.
            QCOMPARE(zone->imagePath(), picturePath());
        }
        closeOverlays(&page);
    }

    void imagePickersOpenInPicturesOrHome()
    {
        // An empty home folder of its own makes the result independent of the folders on the
        // machine that runs the test.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        // On Linux the place of the Pictures folder can be set in user-dirs.dirs under
        // XDG_CONFIG_HOME. Pointing this into the empty home keeps the developer's own setting
        // out.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        // A failed check returns from the function at once, so the old values are put back by a
        // guard and not by lines at the end.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        // No Pictures folder yet: home, never the working folder.
        QCOMPARE(imagePickerFolder(), QDir(home.path()).absolutePath());
        // The folder is created between two calls, so the second passes only if
        // imagePickerFolder() looks again each time instead of remembering its first answer.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
        const QString pictures = QDir(home.filePath(QStringLiteral("Pictures"))).absolutePath();
        QCOMPARE(imagePickerFolder(), pictures);

        // The dialog the avatar and the bug report open starts there.
        QWidget parent;
        parent.show();
        // The task is kept and not awaited yet, because it finishes only when the dialog closes,
        // and the test has to close the dialog itself.
        QCoro::Task<std::optional<QString>> pick = pickImageFile(&parent);
        QFileDialog *dialog = nullptr;
        // Searches again on each try until the dialog exists, and keeps the pointer found. The
        // extra parentheses mark the assignment as intended.
        QTRY_VERIFY((dialog = parent.findChild<QFileDialog *>()) != nullptr);
        QCOMPARE(dialog->directory().absolutePath(), pictures);
        dialog->reject();
        // Rejecting the dialog lets the task finish, and a cancelled pick gives no path. The task
        // is moved in, as it cannot be copied.
        QVERIFY(!testkit::awaitTask(std::move(pick)).has_value());
    }
};

QTEST_MAIN(TestSettingsPages)
#include "test_settings_pages.moc"
