// The match's details button and dialog against the local backend and the real store: what
// each status and role is offered, the owner's edit, cancel, block and unblock, and the
// visitor's members list.

#include "components/buttons/link_button.h"
#include "components/buttons/submit_button.h"
#include "components/feedback/alert_dialog.h"
#include "components/feedback/confirm_dialog.h"
#include "components/forms/date_field.h"
#include "components/forms/form_text_input.h"
#include "i18n/language_settings.h"
#include "platform/spawn.h"
#include "screens/match_page_kit.h"
#include "screens/matches/cancel_match_button.h"
#include "screens/matches/edit_match_form.h"
#include "screens/matches/match_details_button.h"
#include "screens/matches/match_details_column.h"
#include "screens/matches/match_details_dialog.h"
#include "screens/matches/match_header.h"
#include "screens/matches/match_members_list.h"
#include "screens/matches/match_members_manager.h"
#include "services/rawg_service.h"
#include "support/picture_kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>

using namespace matchkit;

namespace {

// Answers yes in place of the manager's confirm dialog. It returns without suspending, because the
// block test compares both lists straight after spawn(), with no event loop run in between.
QCoro::Task<bool> yes(QWidget *, bool)
{
    co_return true;
}

// The same ready answer for the cancel question, which is handed the match's game where the other
// is handed a flag.
QCoro::Task<bool> yesToCancel(QWidget *, const GameData &)
{
    co_return true;
}

// Keeps the rows' order, so comparing with a QStringList checks which players are listed, their
// order and that there are no extras. No rows give an empty list.
QStringList ids(const QList<MatchMemberRow> &rows)
{
    QStringList list;
    for (const MatchMemberRow &row : rows)
        list << row.id;
    return list;
}

} // namespace

// Most tests here create a match on the backend, open its page in a window of their own, click the
// header's details button and work on the dialog that comes up. The fixture with its backend is
// set up once and shared by every test. The store, the signed-in player, the leave counter and the
// asked addresses start afresh for each test and each data row, so a test must not count on what
// an earlier one left.
class TestMatchDetails : public QObject
{
    Q_OBJECT

    MatchFixture m_f;
    // Owns the page, which is created as its child. Toasts and dialogs are looked up from here
    // too, so page, dialog and form pointers are good only until the next openPage() or cleanup().
    std::unique_ptr<QWidget> m_window;
    // Counts the page's requests to go to the match list. Nothing navigates in these tests, so the
    // page stays and can still be examined after it has asked to leave.
    int m_leftForMatches = 0;
    // Lives as long as the test object, so the picture file stays readable through all the tests,
    // and is removed with it.
    QTemporaryDir m_pictures;
    QString m_picture; // a red square, what every asked address gives
    QStringList m_asked; // the addresses of the pictures asked for

    // The loader keeps the address of m_asked, so the list is emptied between tests rather than
    // replaced, and a loader must not outlive this object.
    ListPictures::Loader recordingLoader() { return testkit::recordingPictureLoader(&m_asked, m_picture); }

    // The page of a stored match, in a window, as the signed-in player.
    MatchPage *openPage(const QString &id)
    {
        // Deletes the window of an earlier call, with its page, once the new one is made. The
        // window has to exist before the page, which takes it as its parent.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 800);
        MatchPageParts parts = m_f.parts();
        // The hooks are filled in before the parts are moved into the page; after the move this
        // local copy no longer reaches it.
        parts.room.details.leaveToMatches = [this] { ++m_leftForMatches; };
        parts.room.details.loadImage = recordingLoader();
        // A cancel reported by the page is passed to the matches bloc as a status change.
        parts.room.details.cancelled = [this](const QString &matchId) {
            m_f.matches->add(UpdateMatchStatus{matchId, MatchStatus::cancelled});
        };
        auto *page = new MatchPage(id, std::move(parts), m_window.get());
        page->resize(m_window->size());
        m_window->show();
        // The QTRY macros contain a plain return, which does not compile in a function that
        // returns a pointer, so the wait sits in a lambda returning void. On a timeout only the
        // lambda is left: the failure is recorded and the page is still returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(page->roomView(), 10000); }();
        return page;
    }

    // Needs a page whose room view is up and whose details button is visible. The dialog is read
    // straight after the click, so the button has to create it within the click and not later from
    // the event loop.
    MatchDetailsDialog *openDialog(MatchPage *page)
    {
        MatchDetailsButton *button = page->roomView()->header()->detailsButton();
        QTest::mouseClick(button, Qt::LeftButton);
        return button->dialog();
    }

private slots:
    void initTestCase()
    {
        // A failure in this function makes Qt Test skip every test, so the backend's own error
        // text is passed on as the reason.
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        QVERIFY(m_pictures.isValid());
        // One file serves all the tests, as the loader answers any address with it. Tests then
        // tell a painted picture by its red pixels and the right request by the address in
        // m_asked.
        m_picture = m_pictures.filePath(QStringLiteral("red.png"));
        QVERIFY(testkit::writeRedPicture(m_picture));
    }

    // Runs before each data row as well as each plain test. The owner is the default player; a
    // test about the visitor signs in again before it opens the page.
    void init()
    {
        m_f.clearStore();
        m_f.signInAs(m_f.owner);
        m_leftForMatches = 0;
        m_asked.clear();
    }

    // Runs after a failed test too, so the page and its dialogs are gone before the next init()
    // clears the store under them.
    void cleanup() { m_window.reset(); }

    // What the header's button and the dialog offer, by status and role.
    void offeredByStatusAndRole_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("editable");
        // The order matters: showTab() takes these positions, so 1 is the edit form with the
        // cancel button and 2 is the members manager.
        const QStringList all{"Details", "Edit match", "Manage users"};
        // clang-format off
        QTest::newRow("waiting, owner")    << "waiting" << true  << true  << int(AppIcon::edit)        << all << true;
        QTest::newRow("waiting, visitor")  << "waiting" << false << true  << int(AppIcon::infoOutline) << QStringList{} << false;
        // A running match still gives the owner all three tabs, but the edit form is locked. Only
        // a waiting match can be edited.
        QTest::newRow("running, owner")    << "running" << true  << true  << int(AppIcon::edit)        << all << false;
        QTest::newRow("running, visitor")  << "running" << false << true  << int(AppIcon::infoOutline) << QStringList{} << false;
        // Without a button the test ends before the dialog, so the tabs and editable columns are
        // not used in the finished and cancelled rows. The icon is compared even while the button
        // is hidden.
        QTest::newRow("finished, owner")   << "finished" << true << false << int(AppIcon::edit)        << QStringList{} << false;
        QTest::newRow("finished, visitor") << "finished" << false << false << int(AppIcon::infoOutline) << QStringList{} << false;
        QTest::newRow("cancelled, owner")  << "cancelled" << true << false << int(AppIcon::edit)       << QStringList{} << false;
        // clang-format on
    }

    void offeredByStatusAndRole()
    {
        QFETCH(QString, status);
        QFETCH(bool, owner);
        QFETCH(bool, button);
        QFETCH(int, icon);
        QFETCH(QStringList, tabs);
        QFETCH(bool, editable);
        const QString id = m_f.createMatch();
        // Statuses are reached step by step: a finished match is first set running here and then
        // finished below, while a waiting one passes all three checks untouched.
        if (status == QStringLiteral("running") || status == QStringLiteral("finished"))
            m_f.backend.setMatchStatus(id, QStringLiteral("running"));
        if (status == QStringLiteral("finished"))
            m_f.backend.setMatchStatus(id, QStringLiteral("finished"));
        // Cancelling goes through the route with the owner's token rather than setMatchStatus().
        // All of this happens before the page opens, so the page meets the match already in its
        // final status.
        if (status == QStringLiteral("cancelled"))
            m_f.backend.rest("DELETE", QStringLiteral("/match/cancell/") + id, {}, m_f.owner.token);
        m_f.signInAs(owner ? m_f.owner : m_f.visitor);
        MatchPage *page = openPage(id);
        MatchDetailsButton *details = page->roomView()->header()->detailsButton();
        QCOMPARE(details->isVisible(), button);
        QCOMPARE(int(details->icon()), icon);
        // A hidden button cannot be clicked, so there is no dialog to look at for these rows.
        if (!button)
            return;
        QCOMPARE(details->toolTip(), QStringLiteral("Details"));
        MatchDetailsDialog *dialog = openDialog(page);
        QVERIFY(dialog);
        QCOMPARE(dialog->isOwner(), owner);
        QCOMPARE(dialog->tabTitles(), tabs);
        // The owner's card with its tabs is narrower than the visitor's, which has to fit two
        // columns. Both widths fit in the 1100 px window, so they are not squeezed here.
        QCOMPARE(dialog->cardSize().width(), owner ? 500 : 800);
        QVERIFY(dialog->cardSize().height() <= 700);
        // The visitor's dialog has no tabs and no edit form, only the members list, so the checks
        // on the form must not run for this role.
        if (!owner) {
            QVERIFY(dialog->membersList());
            return;
        }
        EditMatchForm *form = dialog->editForm();
        QVERIFY(form);
        QCOMPARE(form->titleField()->isEnabled(), editable);
        QCOMPARE(form->dateField()->isEnabled(), editable);
        QCOMPARE(form->descriptionField()->isEnabled(), editable);
        QCOMPARE(form->submitButton()->isEnabled(), editable);
        dialog->showTab(1);
        // Checked for waiting and running alike: locking the edit fields does not take away the
        // owner's way to cancel.
        QVERIFY(dialog->cancelButton()->isVisible());
    }

    // The edit's rules: a 21-character title or a 101-character description sends nothing.
    void editRules_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("titleError");
        QTest::addColumn<QString>("descriptionError");
        QTest::addColumn<bool>("sent");
        const QString required = QStringLiteral("This field is required");
        // clang-format off
        QTest::newRow("limits")       << QString(20, 'a') << QString(100, 'd') << QString() << QString() << true;
        // One character past the limit of 20. The row above stands exactly on both limits, 20 and
        // 100, and has to be sent, so the two rows together fix the boundary.
        QTest::newRow("long title")   << QString(21, 'a') << QString()         << "Maximum 20 characters" << QString() << false;
        QTest::newRow("long text")    << "Raid"          << QString(101, 'd') << QString() << "Maximum 100 characters" << false;
        QTest::newRow("empty title")  << QString()        << QString()         << required << QString() << false;
        // clang-format on
    }

    void editRules()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, titleError);
        QFETCH(QString, descriptionError);
        QFETCH(bool, sent);
        const QString id = m_f.createMatch();
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        dialog->showTab(1);
        EditMatchForm *form = dialog->editForm();
        form->titleField()->setText(title);
        form->descriptionField()->setText(description);
        // Taken before the click, so the checks below look only at what this click adds: one
        // request for the valid row, none for the others.
        const int before = m_f.backend.requests(QStringLiteral("/match/update/") + id).size();
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // Only rows that expect an error wait for the form to stop being busy, since the error
        // texts are settled by then.
        if (!titleError.isEmpty() || !descriptionError.isEmpty()) {
            QTRY_VERIFY(!form->loading());
            QVERIFY(form->titleField()->errorText().startsWith(titleError));
            QVERIFY(form->descriptionField()->errorText().startsWith(descriptionError));
            // Any text starts with an empty string, so the check above proves nothing when no
            // title error is expected. In the "long text" row this exact comparison shows that the
            // title carries no error.
            if (titleError.isEmpty())
                QCOMPARE(form->titleField()->errorText(), QString());
        }
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(m_f.backend.requests(QStringLiteral("/match/update/") + id).size(), before + 1,
                                      10000);
        } else {
            // A while for a request that should never be sent.
            QTest::qWait(100);
            QCOMPARE(m_f.backend.requests(QStringLiteral("/match/update/") + id).size(), before);
        }
    }

    // The edit's title is required, so unlike the new-match form's it is not labelled optional;
    // every text of the form follows the language.
    void editTextsInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("submit");
        // clang-format off
        QTest::newRow("en") << int(AppLocale::en) << "Match name"           << "Update";
        QTest::newRow("es") << int(AppLocale::es) << "Nombre de la partida" << "Actualizar";
        // clang-format on
    }
    void editTextsInBothLanguages()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, submit);
        // The language belongs to the whole process and a failed QCOMPARE returns early, so the
        // guard, set before the switch, puts English back on every way out. Other tests compare
        // English texts.
        const auto back
            = qScopeGuard([] { testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::en, false)); });
        testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale(language), false));
        MatchPage *page = openPage(m_f.createMatch());
        MatchDetailsDialog *dialog = openDialog(page);
        dialog->showTab(1);
        EditMatchForm *form = dialog->editForm();
        QCOMPARE(form->titleField()->label(), title);
        QCOMPARE(form->submitButton()->label(), submit);
    }

    // An edit goes out with the date as integer milliseconds (the backend refuses any other
    // form), is stored, the page follows, the dialog closes and says so.
    void editUpdatesTheStoreAndThePage()
    {
        const QString id = m_f.createMatch();
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        dialog->showTab(1);
        EditMatchForm *form = dialog->editForm();
        const QDateTime chosen = QDateTime::currentDateTime().addDays(3);
        // Drops the seconds and milliseconds, so the stored date can be compared to the
        // millisecond: 14:37:52.318 is sent and expected as 14:37:00.000.
        const QDateTime minute = QDateTime(chosen.date(), QTime(chosen.time().hour(), chosen.time().minute()));
        form->titleField()->setText(QStringLiteral("Dawn patrol"));
        form->dateField()->setValue(minute);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // Waits for the title on the page, the last stop of the edit, and only then reads the date
        // from the store.
        QTRY_COMPARE_WITH_TIMEOUT(page->roomView()->shownMatch().title, QStringLiteral("Dawn patrol"), 10000);
        QCOMPARE(m_f.storedMatch(id).date.toMSecsSinceEpoch(), minute.toMSecsSinceEpoch());
        // The dialog is looked up again through the button, because the pointer taken above may no
        // longer be valid once it closes.
        QTRY_VERIFY(!page->roomView()->header()->detailsButton()->dialog());
        QVERIFY(toastTitles(m_window.get()).contains(QStringLiteral("Match updated")));
    }

    // An emptied date field fails the edit quietly: the form stays filled and leaves its busy state.
    void editWithoutADateStaysOpen()
    {
        const QString id = m_f.createMatch();
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        EditMatchForm *form = dialog->editForm();
        form->titleField()->setText(QStringLiteral("Dawn patrol"));
        form->dateField()->setValue(std::nullopt);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!form->loading());
        QVERIFY(page->roomView()->header()->detailsButton()->dialog());
        QCOMPARE(form->titleField()->text(), QStringLiteral("Dawn patrol"));
        // The match is new in this test, so no earlier request can be in the count and it needs no
        // starting value.
        QCOMPARE(m_f.backend.requests(QStringLiteral("/match/update/") + id).size(), 0);
    }

    // Cancel: the backend cancels, the store's row turns cancelled (the member's socket hears
    // it), the lists are told, the page leaves for the match list and loses its details button.
    void cancelLeavesForTheMatchList()
    {
        const QString id = m_f.createMatch({{"joined", QJsonArray{m_f.visitor.user.id}}});
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        dialog->showTab(1);
        CancelMatchButton *cancel = dialog->cancelButton();
        // Replaces the question, so the click goes straight on to the cancel request. The next
        // test leaves the real question in place.
        cancel->setAsk(&yesToCancel);
        QTest::mouseClick(cancel->button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_leftForMatches, 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_f.storedMatch(id).status, MatchStatus::cancelled, 10000);
        // The header can still be asked because leaving was only counted. The button goes when the
        // row's new status reaches the page, hence the wait.
        QTRY_VERIFY(page->roomView()->header()->detailsButton()->isHidden());
        QVERIFY(toastTitles(m_window.get()).contains(QStringLiteral("Match cancelled")));
    }

    // The question shows the game's cover, cropped as the game-search host serves it; a refusal
    // closes the question only and shows the server's reason in the error dialog.
    void cancelAsksWithTheGamesPictureAndShowsTheRefusal()
    {
        const QString id = m_f.createMatch();
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        dialog->showTab(1);
        const GameData game = testkit::awaitTask(RepositoryHub::instance().matchRepository().getMatchWithGame(id)).game;
        // With no cover there would be no address to crop and the picture checks below would mean
        // nothing.
        QVERIFY(!game.background.value_or(QString()).isEmpty());
        // Set before the question is confirmed, so the cancel meets the refusal. The code
        // NO_MATCH_FOUND is expected to reach the player as "No match found".
        m_f.backend.failRoute(QStringLiteral("/match/cancell/") + id, 404, 1,
                              {{"error", true}, {"message", "NO_MATCH_FOUND"}});
        QTest::mouseClick(dialog->cancelButton()->button(), Qt::LeftButton);
        ConfirmDialog *question = nullptr;
        // The assignment inside the macro is meant: the search is repeated until the question
        // exists, and the pointer is kept for the steps below.
        QTRY_VERIFY((question = m_window->findChild<ConfirmDialog *>(QStringLiteral("cancelMatchQuestion"))));
        QWidget *picture = question->icon();
        QVERIFY(picture);
        QTRY_COMPARE(m_asked, QStringList{cropRawgImageUrl(*game.background)});
        // More than half of the icon must be red, so a small patch of picture is not enough: a 100
        // by 100 icon needs over 5000 red pixels.
        QTRY_VERIFY(testkit::redPixels(picture->grab().toImage(), picture->rect())
                    > picture->width() * picture->height() / 2);

        question->confirmButton()->click();
        AlertDialog *refusal = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((refusal = m_window->findChild<AlertDialog *>()), 10000);
        QCOMPARE(refusal->message(), QStringLiteral("No match found"));
        // A refusal changes nothing: the page was not left, the details dialog is still open
        // behind the error, and the stored match is still waiting.
        QCOMPARE(m_leftForMatches, 0);
        QVERIFY(page->roomView()->header()->detailsButton()->dialog());
        QCOMPARE(m_f.storedMatch(id).status, MatchStatus::waiting);
    }

    // The players' rows paint their pictures; a player without one keeps the initials and asks
    // for nothing.
    void memberRowsShowThePlayersPictures()
    {
        // The list is shown on its own, with no page or backend, so each address in m_asked comes
        // from its rows.
        MatchMemberList list(MatchMemberList::Action::block, recordingLoader());
        list.resize(400, 200);
        list.setMembers({MatchMemberRow{"a", "Ana Diaz", "ana", "https://pics.example/ana.png"},
                         MatchMemberRow{"b", "Bo Lind", "bo", QString()}});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_COMPARE(m_asked, QStringList{"https://pics.example/ana.png"});
        // visualRect() gives viewport coordinates, which is why the viewport is grabbed below and
        // not the whole list.
        const QRect first = list.visualRect(list.memberModel().index(0, 0));
        const QRect second = list.visualRect(list.memberModel().index(1, 0));
        // 400 pixels is the area of a 20 by 20 square, enough to show the picture was painted in
        // the first row. The second row must have no red at all.
        QTRY_VERIFY(testkit::redPixels(list.viewport()->grab().toImage(), first) > 400);
        QCOMPARE(testkit::redPixels(list.viewport()->grab().toImage(), second), 0);
        // Checked after the grabs have painted the rows again: repainting asks for nothing more,
        // and the row without a picture has added no empty address.
        QCOMPARE(m_asked.size(), 1);
    }

    // Block moves the row at once; the toast waits for the answer; a refusal moves it back.
    void blockMovesAtOnceAndBackWhenRefused_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }

    void blockMovesAtOnceAndBackWhenRefused()
    {
        QFETCH(bool, refused);
        const QString id = m_f.createMatch({{"joined", QJsonArray{m_f.visitor.user.id}}});
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        dialog->showTab(2);
        MatchMembersManager *manager = dialog->manager();
        QTRY_VERIFY_WITH_TIMEOUT(!manager->loading(), 10000);
        // The owner is in the joined list but never listed.
        QCOMPARE(ids(manager->joinedList()->members()), QStringList{m_f.visitor.user.id});
        QVERIFY(manager->noBlocked()->isVisible());
        manager->setConfirm(&yes);
        if (refused)
            m_f.backend.failRoute(QStringLiteral("/match/block"), 500, 1);
        // The count is compared right after the block starts, to show that no toast comes before
        // the answer.
        const int toastsBefore = int(toastTitles(m_window.get()).size());
        spawn(manager->blockMatchMember(m_f.visitor.user.id), QStringLiteral("test"));
        // The event loop has not run since spawn(), so the backend's answer cannot have been
        // handled yet. What the lists show here is the move made ahead of it.
        QCOMPARE(ids(manager->joinedList()->members()), QStringList{});
        QCOMPARE(ids(manager->blockedList()->members()), QStringList{m_f.visitor.user.id});
        QCOMPARE(toastTitles(m_window.get()).size(), toastsBefore);
        if (refused) {
            // The failed answer undoes the move. The checks that follow make sure that no success
            // toast came and that the store was never changed.
            QTRY_COMPARE_WITH_TIMEOUT(ids(manager->joinedList()->members()), QStringList{m_f.visitor.user.id}, 10000);
            QCOMPARE(ids(manager->blockedList()->members()), QStringList{});
            QVERIFY(!toastTitles(m_window.get()).contains(QStringLiteral("User blocked successfully")));
            QVERIFY(!m_f.storedMatch(id).blockedUsers.contains(m_f.visitor.user.id));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(toastTitles(m_window.get()).contains(QStringLiteral("User blocked successfully")),
                                 10000);
        // The stored row may follow the toast by a moment, so it is waited for. Blocking also
        // takes the player out of the joined list, which the next line relies on.
        QTRY_VERIFY(m_f.storedMatch(id).blockedUsers.contains(m_f.visitor.user.id));
        QVERIFY(!m_f.storedMatch(id).joined.contains(m_f.visitor.user.id));

        // Unblocked, the player is not listed as joined: they join again by themselves.
        spawn(manager->unblockMatchMember(m_f.visitor.user.id), QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(toastTitles(m_window.get()).contains(QStringLiteral("User unblocked successfully")),
                                 10000);
        QTRY_VERIFY(!m_f.storedMatch(id).blockedUsers.contains(m_f.visitor.user.id));
        QVERIFY(!m_f.storedMatch(id).joined.contains(m_f.visitor.user.id));
        QTRY_COMPARE(ids(manager->blockedList()->members()), QStringList{});
        QCOMPARE(ids(manager->joinedList()->members()), QStringList{});
        // The store's change may reload the lists, hiding them behind the spinner for a moment.
        QTRY_VERIFY(manager->noJoined()->isVisible());
    }

    // The signed-in user is never blocked, even when asked.
    void ownerIsNeverBlocked()
    {
        const QString id = m_f.createMatch();
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        MatchMembersManager *manager = dialog->manager();
        int asked = 0;
        // Says yes and counts, so a zero below means the owner was turned away before the
        // question, not by its answer.
        manager->setConfirm([&asked](QWidget *, bool) -> QCoro::Task<bool> {
            ++asked;
            co_return true;
        });
        const int before = m_f.backend.requests(QStringLiteral("/match/block")).size();
        spawn(manager->blockMatchMember(m_f.owner.user.id), QStringLiteral("test"));
        // A while for a request that should never be sent.
        QTest::qWait(100);
        QCOMPARE(asked, 0);
        QCOMPARE(m_f.backend.requests(QStringLiteral("/match/block")).size(), before);
    }

    // The visitor's list: the owner's card and the joined players, side by side above 500 px.
    void membersSideBySideWhenWide()
    {
        const QString id = m_f.createMatch({{"joined", QJsonArray{m_f.visitor.user.id}}});
        m_f.signInAs(m_f.visitor);
        MatchPage *page = openPage(id);
        MatchDetailsDialog *dialog = openDialog(page);
        MatchMembersList *list = dialog->membersList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000);
        QCOMPARE(list->details()->ownerName()->text(), m_f.owner.user.profile.value("name").toString());
        QCOMPARE(ids(list->members()->members()), QStringList{m_f.visitor.user.id});
        QVERIFY(list->sideBySide());
        // At 1100 px the list has room for both columns; this width brings it down to 500 px or
        // less, where they no longer stand side by side. The dialog stays open, so the layout has
        // to follow a live resize.
        m_window->resize(540, 800);
        QApplication::processEvents();
        QTRY_VERIFY(!list->sideBySide());
    }

    // Without joined players both views say so.
    void noJoinedPlayers()
    {
        // The visitor is signed in but has not joined: the details are open to a player outside
        // the match, and the list has nobody to show.
        const QString id = m_f.createMatch();
        m_f.signInAs(m_f.visitor);
        MatchPage *page = openPage(id);
        MatchMembersList *list = openDialog(page)->membersList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000);
        QVERIFY(list->noMembers()->isVisible());
        QCOMPARE(list->noMembers()->text(), QStringLiteral("No joined users"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The generated moc code is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMatchDetails)
#include "test_match_details.moc"
