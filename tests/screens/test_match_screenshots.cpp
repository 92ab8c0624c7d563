// Renders the match page for its owner and for a visitor, and each tab of the details dialog,
// in both languages, at the usual window size and at the minimum one, into PNG files, against
// the local backend; fails when any of them makes Qt warn. scripts/screenshots.sh runs it with
// TERVALIN_SCREENSHOT_DIR set.

#include "blocs/chat/messages_bloc.h"
#include "components/feedback/confirm_dialog.h"
#include "components/lists/keyed_list_view.h"
#include "i18n/language_settings.h"
#include "screens/chat/chat_inputs.h"
#include "screens/chat/match_chat_view.h"
#include "screens/chat/message_list.h"
#include "screens/matches/join_match_button.h"
#include "screens/match_page_kit.h"
#include "screens/matches/match_details_button.h"
#include "screens/matches/match_details_dialog.h"
#include "screens/matches/match_header.h"
#include "screens/matches/match_info_tab.h"
#include "screens/matches/match_members_list.h"
#include "screens/matches/match_members_manager.h"
#include "support/screenshot_kit.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace matchkit;

// Each test slot is one call to render, which for each pairing of two languages and two sizes
// builds a fresh window, signs the player in, waits until the page and chat have loaded, may open
// a dialog tab, and saves the picture. The slots share one match, one set of four chat messages
// and one MessagesBloc, which initTestCase must have made before a page is built. cleanupTestCase
// then turns the warnings gathered over the whole run into a single check. The owner created the
// match, m_f.visitor has joined it, and m_stranger is in neither role.
class TestMatchScreenshots : public QObject
{
    Q_OBJECT

    MatchFixture m_f;
    QDir m_out;
    QString m_match;
    Player m_stranger;
    std::unique_ptr<MessagesBloc> m_messages;

    // The chat view and input in their slots, as the application fills them.
    MatchRoomSlots chatSlots()
    {
        MatchRoomSlots fill;
        // The lambdas keep this and hand out borrowed pointers to the bloc and sockets, so the
        // fixture has to outlive the pages. render holds to that by destroying its window at the
        // end of each round.
        fill.chatView = [this](MatchRoomView &view) -> QWidget * {
            return new MatchChatView(m_messages.get(), view.shownMatch().id, view.userId());
        };
        fill.chatInput = [this](MatchRoomView &view) -> QWidget * {
            // The inner lambda may run after this one has returned. It therefore keeps the view's
            // address, since a QObject cannot be captured by copy.
            MatchRoomView *room = &view;
            auto *input = new MatchChatInput(
                m_f.sockets.get(), &RepositoryHub::instance().userRepository(), view.shownMatch(), view.userId(),
                [room](QWidget *parent) -> QWidget * {
                    // The match is read from the room when the button is built, so the button gets
                    // the one shown then and not the one the input began with.
                    auto *join = new JoinMatchButton(room->shownMatch(), room->userId(), parent);
                    // A join goes back to the room as its shown match, and the connection below
                    // passes the room's changes on to the input. The input thus learns of it
                    // through the room, without a direct link to the button.
                    QObject::connect(join, &JoinMatchButton::joined, room, &MatchRoomView::setShownMatch);
                    return join;
                });
            QObject::connect(&view, &MatchRoomView::shownMatchChanged, input, &MatchChatInput::setMatch);
            return input;
        };
        return fill;
    }

    // tab: the dialog's tab to show; -1 is the page alone. then: what the user does before the picture.
    void render(const QString &name, const Player &who, int tab,
                const std::function<void(MatchDetailsDialog *)> &then = {})
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            // The language is set and awaited before any widget exists, so the page is built in it
            // from the start.
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                m_f.signInAs(who);
                // The window owns the page through its layout. Both go at the end of each round,
                // and also when a failed check returns early.
                auto window = std::make_unique<QWidget>();
                window->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(window.get());
                layout->setContentsMargins(0, 0, 0, 0);
                auto *page = new MatchPage(m_match, m_f.parts(chatSlots()));
                layout->addWidget(page);
                // This has to be set before show(): the window is then laid out and gets its
                // events as usual, but does not appear on the desktop.
                window->setAttribute(Qt::WA_DontShowOnScreen);
                window->resize(size);
                window->show();
                QTRY_VERIFY_WITH_TIMEOUT(page->roomView(), 10000);
                auto *chat = page->roomView()->findChild<MatchChatView *>();
                QVERIFY(chat);
                // Four is the number of messages initTestCase adds; with fewer rows the picture
                // would show a chat still loading.
                QTRY_COMPARE_WITH_TIMEOUT(chat->list()->model().rowCount(), 4, 10000);
                if (tab >= 0) {
                    MatchDetailsButton *button = page->roomView()->header()->detailsButton();
                    MatchDetailsDialog *dialog = button->openDialog();
                    dialog->showTab(tab);
                    // Which of these three parts exist depends on the dialog, so each is tested
                    // for null and only those present are waited for. Without the waits the
                    // picture could catch a spinner.
                    if (dialog->infoTab())
                        QTRY_VERIFY_WITH_TIMEOUT(dialog->infoTab()->view() != MatchInfoTab::View::spinner, 10000);
                    if (dialog->manager())
                        QTRY_VERIFY_WITH_TIMEOUT(!dialog->manager()->loading(), 10000);
                    if (dialog->membersList())
                        QTRY_VERIFY_WITH_TIMEOUT(!dialog->membersList()->loading(), 10000);
                    if (then) {
                        // A window kept off the screen is made active by hand, so the keyboard works in it.
                        QApplication::setActiveWindow(window.get());
                        then(dialog);
                    }
                }
                // Handling one batch of events can post more, such as a layout followed by a
                // repaint. Several passes let these settle before the window is grabbed.
                for (int pass = 0; pass < 5; ++pass)
                    QCoreApplication::processEvents();
                // For match-owner with the language code en at the first size this gives
                // match-owner-en-1280x800.png. The name and code are filled in by one call, so a
                // percent sign in the first could not be taken for a placeholder.
                const QString file = m_out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                        .arg(name, languageCode(language))
                                                        .arg(size.width())
                                                        .arg(size.height()));
                QVERIFY2(window->grab().save(file), qPrintable(file));
            }
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        m_out = screenshotkit::outputDir();
        // Making the path "." creates the output directory itself with its missing parents, and
        // succeeds if it is there already.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        m_match = m_f.createMatch(
            {{"title", "Friday squad"},
             {"description", "Ranked, mics on. House rules at https://play.example/rules; bring your best loadout."},
             {"joined", QJsonArray{m_f.visitor.user.id}}});
        m_stranger = m_f.player(QStringLiteral("ines"));
        const QString owner = m_f.owner.user.id;
        const QString member = m_f.visitor.user.id;
        QJsonArray chat;
        // The clock starts ten minutes back and moves on 90 seconds before each message, so the
        // four are 510, 420, 330 and 240 seconds old. They stay in order and none lies in the
        // future.
        QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-600);
        for (const auto &[creator, content] :
             {std::pair{owner, "Lobby opens at 20:45, ranked queue at nine."}, std::pair{member, "Count me in!"},
              std::pair{member, "Can we try the new map first?"}, std::pair{owner, "Sure, one warm-up round."}}) {
            at = at.addSecs(90);
            chat.append(QJsonObject{{"creator", creator},
                                    {"conversation", m_match},
                                    {"content", content},
                                    {"date", at.toString(Qt::ISODateWithMs)}});
        }
        m_f.backend.addMessages(chat);
        m_messages = std::make_unique<MessagesBloc>();
        screenshotkit::recordWarnings();
    }

    // finishRun is compared here, after the last picture, so a warning from any slot fails the run
    // without stopping the pictures that follow.
    void cleanupTestCase() { QCOMPARE(screenshotkit::finishRun(), QStringList{}); }

    void ownerPage() { render(QStringLiteral("match-owner"), m_f.owner, -1); }
    void memberPage() { render(QStringLiteral("match-member"), m_f.visitor, -1); }
    // Neither owner nor member: the join button in the input's place.
    void visitorPage() { render(QStringLiteral("match-visitor"), m_stranger, -1); }
    void ownerDetails() { render(QStringLiteral("match-details"), m_f.owner, 0); }
    void ownerEdit() { render(QStringLiteral("match-edit"), m_f.owner, 1); }
    void ownerManage() { render(QStringLiteral("match-manage"), m_f.owner, 2); }
    // The keyboard on a joined player's block button (its focus ring), then the question it asks,
    // its answer the default button.
    void ownerBlocksByKeyboard()
    {
        // The lambda captures nothing, so the second render below can hold its own copy. It
        // returns void, as the check macros need.
        const auto toBlockButton = [](MatchDetailsDialog *dialog) {
            auto *joined = dialog->findChild<KeyedListView *>(QStringLiteral("managerJoined"));
            QVERIFY(joined && joined->model()->rowCount() > 0);
            // The list needs focus and a current row before Tab is pressed, because the key moves
            // from that row to its first button, index 0.
            joined->setFocus(Qt::TabFocusReason);
            joined->setCurrentIndex(joined->model()->index(0, 0));
            QTest::keyClick(joined, Qt::Key_Tab);
            QCOMPARE(joined->focusedButton(), 0);
        };
        render(QStringLiteral("match-manage-keyboard"), m_f.owner, 2, toBlockButton);
        render(QStringLiteral("match-block-confirm"), m_f.owner, 2, [toBlockButton](MatchDetailsDialog *dialog) {
            toBlockButton(dialog);
            // Return goes to whichever widget has the focus after the Tab, not to the list by
            // assumption.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(dialog->window()->findChild<ConfirmDialog *>());
        });
    }
    // The same tab index 0 is saved as match-details for the owner and as match-members here.
    void visitorMembers() { render(QStringLiteral("match-members"), m_stranger, 0); }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestMatchScreenshots)
#include "test_match_screenshots.moc"
