// The profile page with its connection action and report dialog, and the user search, against
// the in-process HTTP fake; socket commands recorded.
#include "components/buttons/icon_button.h"
#include "components/buttons/submit_button.h"
#include "components/feedback/alert_dialog.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"
#include "platform/app_config.h"
#include "platform/error_reporter.h"
#include "screens/notifications_kit.h"
#include "screens/people/profile_connection_action.h"
#include "screens/people/report_user_dialog.h"
#include "screens/people/respond_request_dialog.h"
#include "screens/people/user_profile_page.h"
#include "screens/people/user_search_page.h"
#include "screens/people/user_search_results.h"
#include "services/reports_service.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"
#include "support/fake_rest_server.h"
#include "support/recording_reporter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace notekit;

namespace {

// The connection number selects the profile's button in these tests: 0 no relation, 1 request
// sent, 2 request received, 3 partner, 4 blocked.
QJsonObject userJson(const QString &id, int connection)
{
    return {{"_id", id},   {"name", "Name " + id},     {"username", id},          {"thumb", ""},
            {"image", ""}, {"connection", connection}, {"subscription_status", 0}};
}

// Which of the dialog's two buttons a data row presses; none is for a relation whose button sends
// its command without opening a dialog.
enum class Answer { none, first, second };

// The file dialog's answer (a plain coroutine: no capturing lambda is one).
QCoro::Task<std::optional<QString>> pickedFile(QString path)
{
    // The path is a by-value parameter, so the coroutine frame owns its copy even when resumed
    // after the caller has returned.
    co_return path;
}

} // namespace

// The server, storage, picture and recorders live for the whole run, and init() empties what the
// tests count. Pages reach them only through context(), so commands, delayed calls and file picks
// are captured here instead of taking real effect.
class TestPeopleScreens : public QObject
{
    Q_OBJECT

    FakeRestServer m_server;
    std::shared_ptr<kit::MemorySecureStore> m_storage = std::make_shared<kit::MemorySecureStore>();
    std::unique_ptr<Router> m_router;
    Commands m_commands;
    // Calls the pages asked to run later, held until settle().
    std::vector<std::function<void()>> m_delayed;
    // Removed with its contents when the test object is destroyed, so the picture stays available
    // to all rows of report().
    QTemporaryDir m_files;
    QString m_picture;
    std::shared_ptr<UncaughtReporter> m_reporter = std::make_shared<UncaughtReporter>();

    PeopleContext context()
    {
        PeopleContext c;
        c.invoke = m_commands.invoke();
        c.router = m_router.get();
        c.users = std::make_shared<const UserService>(m_storage);
        c.reports = std::make_shared<const ReportsService>(m_storage);
        // Copies the path when the context is made, so m_picture must be set by then;
        // initTestCase() does that.
        c.pickImage = [path = m_picture](QWidget *) { return pickedFile(path); };
        // Drops both the delay and the owning object. Nothing here cancels a call when that object
        // dies, so call settle() while the page that scheduled it is alive.
        c.delayed = [this](QObject *, std::chrono::milliseconds, std::function<void()> call) {
            m_delayed.push_back(std::move(call));
        };
        return c;
    }

    // Runs the calls held so far. They are moved out first because a call may schedule another
    // one: adding to the vector while looping over it could invalidate the iteration. Such new
    // calls wait for the next settle().
    void settle()
    {
        auto due = std::move(m_delayed);
        m_delayed.clear();
        for (auto &call : due)
            call();
    }

    // Matches any part of the path, so "/user/search/" counts searches for every text.
    int requestsTo(const QString &part) const
    {
        int n = 0;
        for (const RecordedRequest &r : m_server.requests())
            n += r.path.contains(part) ? 1 : 0;
        return n;
    }

    // A shown page of the user with that relation, loaded.
    std::unique_ptr<UserProfilePage> profile(QWidget *window, int connection)
    {
        // Queued before the page is built, since the page fetches its user by itself.
        m_server.enqueue(ScriptedReply::json(userJson(QStringLiteral("u-2"), connection)));
        auto page = std::make_unique<UserProfilePage>(QStringLiteral("u-2"), context(), window);
        page->resize(800, 600);
        page->show();
        // A QTRY macro cannot return from a function with a result, so a timeout only warns here.
        // The caller still gets the page, and its own checks fail. The page is also a child of the
        // window; callers declare the window first, so the page is destroyed before it.
        if (!QTest::qWaitFor([&] { return page->user().has_value(); }, 5000))
            qWarning("the profile did not load");
        return page;
    }

private slots:
    void initTestCase()
    {
        setUpApplication();
        QVERIFY(m_server.start());
        // The address is known only once the server has started, so this follows start().
        AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), m_server.url()}});
        m_storage->values = {{QStringLiteral("token"), kit::storedToken}};
        QVERIFY(m_files.isValid());
        m_picture = m_files.filePath(QStringLiteral("shot.png"));
        QImage shot(32, 32, QImage::Format_RGB32);
        shot.fill(Qt::red);
        // A real image file is written, and its name "shot.png" is looked for again in the
        // multipart body of the report.
        QVERIFY(shot.save(m_picture));
    }

    void init()
    {
        // Answers requests that a test has no scripted reply for with an empty object.
        m_server.replyAlways(ScriptedReply::json(QJsonObject{}));
        // Starts the request list afresh; aFailedFetchShowsTheErrorText() relies on this when it
        // reads request 0 as its own.
        m_server.clear();
        m_router = plainRouter();
        m_commands.sent.clear();
        m_delayed.clear();
        m_reporter->contexts.clear();
        setErrorReporter(m_reporter);
    }

    void cleanup()
    {
        // Taken out after each test and put back by init(), so the recorder is installed only
        // while a test runs.
        setErrorReporter(nullptr);
        m_router.reset();
        // Objects released with deleteLater() are normally destroyed by the event loop. Forcing it
        // here keeps a closed dialog from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each relation's button, and each answer of its dialog, sends exactly its command with
    // {"user": id}; the relation shown never changes.
    void eachButtonSendsItsCommand_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("command");
        QTest::newRow("none: add") << 0 << int(Answer::none) << "Add"
                                   << "user:request_connection";
        // Dismissing leaves the request as it is; the empty command stands for "nothing sent".
        QTest::newRow("sent: dismiss") << 1 << int(Answer::first) << "Requested"
                                       << "";
        QTest::newRow("sent: cancel the request") << 1 << int(Answer::second) << "Requested"
                                                  << "user:cancel_connection";
        QTest::newRow("received: reject") << 2 << int(Answer::first) << "Pending"
                                          << "user:reject_connection";
        QTest::newRow("received: accept") << 2 << int(Answer::second) << "Pending"
                                          << "user:accept_request";
    }
    void eachButtonSendsItsCommand()
    {
        QFETCH(int, connection);
        QFETCH(int, answer);
        QFETCH(QString, label);
        QFETCH(QString, command);
        QWidget window;
        // Lets the window count as shown without appearing on the desktop. It must be shown,
        // because isVisible() on a child is true only when its ancestors are visible too.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(900, 700);
        window.show();
        const auto page = profile(&window, connection);
        ProfileConnectionAction *button = page->connectionAction();
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), label);
        QTest::keyClick(button, Qt::Key_Return);
        if (Answer(answer) != Answer::none) {
            // The dialog is looked up under the window, and without waiting: it has to be open as
            // soon as the key press returns.
            auto *dialog = window.findChild<RespondRequestDialog *>();
            QVERIFY(dialog);
            (Answer(answer) == Answer::first ? dialog->firstButton() : dialog->secondButton())->click();
        }
        QList<Command> expected;
        if (!command.isEmpty())
            expected << Command{command, QJsonObject{{"user", "u-2"}}};
        // Compares the whole list, so an extra command fails the row as surely as a missing one.
        QCOMPARE(m_commands.sent, expected);
        QCOMPARE(button->text(), label);
    }

    // A partner's button opens the user chat with that user; a blocked user has no button.
    void partnerOpensTheChatAndBlockedShowsNothing()
    {
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        auto partner = profile(&window, 3);
        QCOMPARE(partner->connectionAction()->text(), QStringLiteral("Messages"));
        partner->connectionAction()->click();
        QCOMPARE(m_router->location(), QStringLiteral("/user-chat"));
        QVERIFY(m_commands.sent.isEmpty());
        auto blocked = profile(&window, 4);
        // For a blocked user the action widget still exists and is merely hidden, so it can be
        // asked directly.
        QVERIFY(!blocked->connectionAction()->isVisible());
    }

    // A user that cannot be fetched: the error text, nothing else.
    void aFailedFetchShowsTheErrorText()
    {
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"message", "USER_NOT_FOUND"}}, 404));
        // The id holds characters that would change the address if sent raw. The slash becomes %2F
        // and the space %20, while the dots stay, so it cannot climb to another path.
        UserProfilePage page(QStringLiteral("../u 2"), context());
        QTRY_COMPARE(page.errorText(), QStringLiteral("Error loading user"));
        // The report button is not created without a loaded user, hence a null pointer and not a
        // hidden widget.
        QVERIFY(!page.reportButton());
        // The id went as one encoded path segment.
        QCOMPARE(m_server.requests().value(0).path, QStringLiteral("/user/info/..%2Fu%202"));
    }

    // The report form: its required fields, the description's limit, and each answer.
    void report_data()
    {
        QTest::addColumn<int>("descriptionLength");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<int>("status"); // of the reply; 0: the connection drops
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("shown"); // the dialog shown after, or the field message
        QTest::newRow("nothing filled in") << 0 << false << 201 << false << "This field is required";
        // Together with the 100-character row this fixes the limit as inclusive: 100 is sent, 101
        // is refused. A picture is picked, so the length is the only thing wrong.
        QTest::newRow("101 characters") << 101 << true << 201 << false << "Maximum 100 characters";
        QTest::newRow("no file") << 10 << false << 201 << false << "This field is required";
        QTest::newRow("100 characters, sent") << 100 << true << 201 << true << "Report created";
        QTest::newRow("already reported")
            << 10 << true << 409 << true << "Wait a minute \n You have reported this user";
        QTest::newRow("no response") << 10 << true << 0 << true << "Network error";
        // Answered in the dialog: logged and reported, nothing shown.
        QTest::newRow("a refusal that is not a JSON object") << 10 << true << 502 << true << "";
    }
    void report()
    {
        QFETCH(int, descriptionLength);
        QFETCH(bool, pick);
        QFETCH(int, status);
        QFETCH(bool, sent);
        QFETCH(QString, shown);
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(900, 700);
        window.show();
        const auto page = profile(&window, 0);
        page->reportButton()->click();
        // The dialog is deleted once the report is answered. QPointer turns null at that moment,
        // which is how the wait further down notices the closing.
        QPointer<ReportUserDialog> dialog = page->reportDialog();
        QVERIFY(dialog);
        // A length of 0 leaves the type unset as well, so the first row submits a form with every
        // field missing, while the "no file" row lacks only the picture.
        if (descriptionLength > 0) {
            dialog->typeField()->setValue(int(ReportType::spam));
            dialog->descriptionField()->lineEdit()->setFocus();
            QTest::keyClicks(dialog->descriptionField()->lineEdit(), QString(descriptionLength, u'x'));
        }
        if (pick) {
            dialog->choosePicture();
            // The picker is a coroutine, so the picture may arrive after choosePicture() has
            // returned.
            QTRY_VERIFY(!dialog->picture().isEmpty());
        }
        // The reply is queued before submitting. Rows that must not send have status 201 too, so a
        // form that sent anyway would succeed and be caught by the checks below.
        if (status == 201)
            m_server.enqueue(ScriptedReply::json(QJsonObject{{"_id", "rep-1"},
                                                             {"type", 0},
                                                             {"user", "me"},
                                                             {"to", "u-2"},
                                                             {"description", "x"},
                                                             {"media", ""},
                                                             {"status", 0},
                                                             {"date", "2026-12-17T18:00:00.000Z"}},
                                                 201));
        else if (status == 409)
            m_server.enqueue(ScriptedReply::json(QJsonObject{{"message", "REPORT_EXISTS"}}, 409));
        else if (status == 502)
            m_server.enqueue(ScriptedReply::text("Bad gateway", 502));
        else // the network layer sends a dropped request once more
            for (int i = 0; i < 2; ++i)
                m_server.enqueue(ScriptedReply::dropped());
        // Taken just before submitting, to be compared with the count after: equal when the form
        // refuses, greater when it sends.
        const int before = requestsTo(QStringLiteral("/reports/create"));
        // Enter in the description submits as the button does.
        QTest::keyClick(dialog->descriptionField()->lineEdit(), Qt::Key_Return);
        if (!sent) {
            QTRY_VERIFY(!page->isSubmitting());
            QVERIFY(dialog);
            const QStringList messages{dialog->typeField()->errorText(), dialog->descriptionField()->errorText(),
                                       dialog->fileField()->errorText()};
            // Passes when any of the three fields shows the message, since "This field is
            // required" can belong to more than one. On failure all three texts are printed.
            QVERIFY2(messages.contains(shown), qPrintable(messages.join(u'|')));
            QCOMPARE(requestsTo(QStringLiteral("/reports/create")), before);
            return;
        }
        // Waits for the dialog to be deleted. If it stays, its field messages go into the failure
        // text, as a validation error is one reason it would remain open.
        if (!QTest::qWaitFor([&] { return !dialog; }, 5000)) {
            const QStringList messages{dialog->typeField()->errorText(), dialog->descriptionField()->errorText(),
                                       dialog->fileField()->errorText()};
            QFAIL(qPrintable(QStringLiteral("the dialog stayed: ") + messages.join(u'|')));
        }
        QVERIFY(!page->isSubmitting());
        // A dropped request is sent once more by the network layer.
        QVERIFY(requestsTo(QStringLiteral("/reports/create")) > before);
        const RecordedRequest request = m_server.requests().last();
        QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
        // In a multipart body a blank line separates a part's header from its value, so this
        // matches the reported user's id inside its own part.
        QVERIFY(request.body.contains("name=\"to\"\r\n\r\nu-2"));
        QVERIFY(request.body.contains("name=\"media\"; filename=\"shot.png\""));
        if (shown.isEmpty()) {
            // A while for a dialog that should never show.
            QTest::qWait(100);
            QVERIFY(!window.findChild<AlertDialog *>());
            // The user sees nothing in this case, so the reported context is the only trace left
            // to check.
            QCOMPARE(m_reporter->contexts, QStringList{QStringLiteral("ReportUserDialog")});
            return;
        }
        AlertDialog *answer = nullptr;
        // The assignment sits inside the polled condition, so the search is repeated on each try
        // until the dialog exists and the pointer is then set for the next line.
        QTRY_VERIFY((answer = window.findChild<AlertDialog *>()));
        QCOMPARE(answer->message(), shown);
    }

    // Three quick characters give one search, for the whole text, once it settles; clearing
    // hides the results without a search; a reply that is a map finds no users. The clear
    // button shows but is disabled.
    void searchSettlesOnce()
    {
        m_server.replyAlways(ScriptedReply::json(QJsonArray{userJson("u-5", 3), userJson("u-6", 0)}));
        UserSearchPage page(context());
        page.resize(800, 600);
        page.show();
        QLineEdit *edit = page.searchForm()->input()->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ana"));
        // One change per key: "a", "an" and "ana". All three held calls run in settle(), yet only
        // the one for the latest text may search, which the request count of 1 confirms.
        QCOMPARE(page.pendingChanges(), 3);
        // The field holds text: its clear button shows, disabled, for the page gives it no action.
        QVERIFY(page.searchForm()->showsClearButton());
        QVERIFY(!page.searchForm()->clearable());
        QCOMPARE(page.showing(), UserSearchPage::Showing::nothing);
        settle();
        QTRY_COMPARE(page.showing(), UserSearchPage::Showing::results);
        QCOMPARE(requestsTo(QStringLiteral("/user/search/")), 1);
        QCOMPARE(m_server.requests().last().path, QStringLiteral("/user/search/ana"));
        QCOMPARE(page.results()->model().rowCount(), 2);

        // A partner's row shows the chat action, which opens the chat.
        page.results()->press(QStringLiteral("u-5"));
        QCOMPARE(m_router->location(), QStringLiteral("/user-chat"));
        // The row with connection 0 sends a request instead of opening the chat.
        page.results()->press(QStringLiteral("u-6"));
        // Built outside QCOMPARE because the preprocessor would split the macro's arguments at the
        // commas within the braces.
        const QList<Command> expected1{Command{"user:request_connection", QJsonObject{{"user", "u-6"}}}};
        QCOMPARE(m_commands.sent, expected1);

        // Selecting all first makes the deletion a single change, straight to the empty text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        settle();
        // No polling: with no request to wait for, the results are hidden as soon as the held call
        // has run.
        QCOMPARE(page.showing(), UserSearchPage::Showing::nothing);
        QCOMPARE(requestsTo(QStringLiteral("/user/search/")), 1);

        m_server.replyAlways(ScriptedReply::json(QJsonObject{{"error", true}, {"message", "x"}}));
        QTest::keyClicks(edit, QStringLiteral("b"));
        settle();
        // "empty" means a search ran and found nobody, unlike "nothing", where there is no search
        // to show. The map with its error key counts as the former.
        QTRY_COMPARE(page.showing(), UserSearchPage::Showing::empty);
    }

    // A reply for an older text is dropped.
    void anOlderReplyIsDropped()
    {
        // Replies go out in the order of the requests, but this one is held for 300 ms while the
        // next leaves at once, so the older answer arrives last. The 400 ms wait below outlasts
        // it.
        m_server.enqueue(ScriptedReply::json(QJsonArray{userJson("old", 0)}).after(std::chrono::milliseconds(300)));
        m_server.enqueue(ScriptedReply::json(QJsonArray{userJson("new", 0)}));
        UserSearchPage page(context());
        QLineEdit *edit = page.searchForm()->input()->lineEdit();
        QTest::keyClicks(edit, QStringLiteral("a"));
        // Settling between the letters makes two searches, "a" and then "ab". Without it both
        // changes would settle together and give only one.
        settle();
        QTest::keyClicks(edit, QStringLiteral("b"));
        settle();
        QTRY_COMPARE(page.showing(), UserSearchPage::Showing::results);
        // A while for the stale answer, which must not replace the new one.
        QTest::qWait(400);
        QCOMPARE(page.results()->model().rowCount(), 1);
        // The row's id tells the replies apart, since both lists hold exactly one user and the
        // count alone would not.
        QCOMPARE(page.results()->model().row(0).user.id, QStringLiteral("new"));
    }
};

QTEST_MAIN(TestPeopleScreens)
#include "test_people_screens.moc"
