/*
 * Drives the login page with simulated typing, clicks and keys against a scripted server, then
 * checks what reached the server, the secure store and the recorder. init gives each test a new
 * store, recorder and page, so a reply has to be queued after it and before the click that sends
 * the request. A click only starts the sign-in; the tests then run the event loop with QTRY_
 * macros until the button stops loading or the token arrives, and read the results after that. The
 * last tests put pages inside an AuthScaffold to check the back arrow, Escape and the Tab order.
 */
#include "auth_page_kit.h"

#include "components/buttons/icon_button.h"
#include "components/buttons/link_button.h"
#include "components/buttons/submit_button.h"
#include "screens/auth/auth_scaffold.h"
#include "screens/auth/login_form.h"
#include "screens/auth/login_page.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace authkit;

// Members are destroyed in reverse order of declaration, so the page goes before the recorder and
// the store that its context was built from. Keep m_page last.
class TestLoginPage : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    // Shared with the page's context, so a test can read the token that the sign-in wrote, even
    // after the page is gone.
    std::shared_ptr<kit::MemorySecureStore> m_store;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<LoginPage> m_page;

    // Looks the button up anew on each call, so it follows m_page when a test swaps in another
    // page. It needs a live page: pageGoneDuringTheRequest does not call it after the reset.
    SubmitButton *submit() { return find<SubmitButton>(m_page.get(), QStringLiteral("login_submit")); }

private slots:
    void initTestCase() { setUpApplication(m_server); }

    void init()
    {
        // The server outlives the single test. Requests left from an earlier one would break
        // checks such as a request count of 0.
        resetServer(m_server);
        m_store = std::make_shared<kit::MemorySecureStore>();
        m_recorder = std::make_unique<Recorder>();
        m_page = std::make_unique<LoginPage>(makeContext(*m_recorder, m_store));
        // 1280 is above the 800 limit checked in wideAbove800, so the tests start in the wide
        // layout.
        m_page->resize(1280, 800);
        showPage(m_page.get());
    }

    // Deletes the page before the next init replaces the recorder. Otherwise the old page would
    // still exist while the recorder its context was made from is destroyed.
    void cleanup() { m_page.reset(); }

    void emptyPasswordIsRefusedBeforeAnyRequest()
    {
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("player"));
        // The password field was not touched, so its error has to come from the click itself.
        QTest::mouseClick(submit(), Qt::LeftButton);
        QCOMPARE(input(m_page.get(), QStringLiteral("password"))->errorText(),
                 QStringLiteral("This field is required"));
        // A sign-in that starts sets loading within the click, as the tests below show, so false
        // here means that the click stopped at validation.
        QVERIFY(!submit()->loading());
        QCOMPARE(m_server.requests().size(), 0);
    }

    void tooLongPasswordIsRefused()
    {
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("player"));
        type(m_page.get(), QStringLiteral("password"), QString(41, u'x'));
        // The error is read before the click: typing 41 characters is enough to raise it. The
        // click afterwards shows that the button does not send the refused text.
        QCOMPARE(input(m_page.get(), QStringLiteral("password"))->errorText(), QStringLiteral("Invalid length"));
        QTest::mouseClick(submit(), Qt::LeftButton);
        QCOMPARE(m_server.requests().size(), 0);
    }

    // Spaces vanish as typed; the button shows the spinner and ignores presses
    // while the request runs; success fetches the profile and goes to "/".
    void signInWithSpacesBusyAndSuccess()
    {
        m_server.enqueue(ScriptedReply::json(
            QJsonObject{{"token", "token-1"}, {"user", QJsonObject{{"_id", "user-1"}, {"username", "progamer"}}}}));
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("pro gamer "));
        // Both the inner and the trailing space are dropped: "pro gamer " becomes "progamer", and
        // the request body below carries the same text.
        QCOMPARE(edit(m_page.get(), QStringLiteral("username"))->text(), QStringLiteral("progamer"));
        type(m_page.get(), QStringLiteral("password"), QStringLiteral("secret1"));
        QTest::mouseClick(submit(), Qt::LeftButton);
        // Read with no wait in between: the busy state has to be set inside the click, before
        // control returns to the event loop, or a fast second press could get through.
        QVERIFY(submit()->loading());
        QVERIFY(!submit()->isEnabled());
        QTest::mouseClick(submit(), Qt::LeftButton); // ignored while busy
        // Calls the form directly, past the disabled button, so the form needs a busy check of its
        // own. Without one, the count below would be 2.
        m_page->form()->submit(); // so is a second submit by Enter
        QTRY_VERIFY(!submit()->loading());
        QCOMPARE(requestsTo(m_server, QStringLiteral("/auth/sign-in")), 1);
        const QJsonObject body = m_server.lastRequest().json().toObject();
        QCOMPARE(body.value("username").toString(), QStringLiteral("progamer"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("secret1"));
        QCOMPARE(m_store->values.value("token"), QStringLiteral("token-1"));
        QCOMPARE(m_recorder->profileFetches, 1);
        QCOMPARE(m_recorder->servicesStarted, 1);
        QCOMPARE(m_recorder->navigations, QStringList{"go /"});
        QVERIFY(m_recorder->responseErrors.isEmpty());
    }

    // A failure that is no std::exception (a foreign library's throw) still ends the busy state
    // with an error dialog; it never escapes the sign-in and leaves the spinner turning.
    void nonStandardFailureEndsTheBusyState()
    {
        // The server's answer is a success, so the failure can come only from the profile fetch
        // that follows it.
        m_server.enqueue(ScriptedReply::json(
            QJsonObject{{"token", "token-1"}, {"user", QJsonObject{{"_id", "user-1"}, {"username", "progamer"}}}}));
        AuthPageContext context = makeContext(*m_recorder, m_store);
        // An int is not caught by a handler for std::exception, so this reaches the dialog only
        // through a handler that takes anything. The callback is replaced before the page is built
        // from the context.
        context.fetchProfile = [] { throw 42; };
        m_page = std::make_unique<LoginPage>(context);
        m_page->resize(1280, 800);
        showPage(m_page.get());
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("progamer"));
        type(m_page.get(), QStringLiteral("password"), QStringLiteral("secret1"));
        QTest::mouseClick(submit(), Qt::LeftButton);
        QVERIFY(submit()->loading());
        QTRY_VERIFY(!submit()->loading());
        QCOMPARE(m_recorder->errorDialogs, QStringList{QStringLiteral("unknown error")});
        // Navigation waits for the profile, so a failed fetch leaves the user on the login page.
        QVERIFY(m_recorder->navigations.isEmpty());
    }

    void wrongCredentialsShowTheServerMessage()
    {
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"error", true}, {"message", "INVALID_CREDENTIALS"}}, 401));
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("player"));
        type(m_page.get(), QStringLiteral("password"), QStringLiteral("wrong-one"));
        // Enter on the password field submits like the button.
        QTest::keyClick(edit(m_page.get(), QStringLiteral("password")), Qt::Key_Return);
        QVERIFY(submit()->loading());
        QTRY_VERIFY(!submit()->loading());
        QCOMPARE(m_recorder->responseErrors.size(), 1);
        // The message from the server's JSON body arrives unchanged, although the status is 401.
        QCOMPARE(m_recorder->responseErrors.first().value("message").toString(), QStringLiteral("INVALID_CREDENTIALS"));
        QVERIFY(m_recorder->navigations.isEmpty());
        QVERIFY(!m_store->values.contains("token"));
        // The fields keep their text.
        QCOMPARE(edit(m_page.get(), QStringLiteral("username"))->text(), QStringLiteral("player"));
        QCOMPARE(edit(m_page.get(), QStringLiteral("password"))->text(), QStringLiteral("wrong-one"));
    }

    void networkFailureShowsNetworkError()
    {
        // Set for all requests rather than queued once, so a repeated attempt would meet a dropped
        // connection too.
        m_server.replyAlways(ScriptedReply::dropped());
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("player"));
        type(m_page.get(), QStringLiteral("password"), QStringLiteral("secret1"));
        QTest::mouseClick(submit(), Qt::LeftButton);
        QTRY_VERIFY(!submit()->loading());
        QCOMPARE(m_recorder->responseErrors.size(), 1);
        // A dropped connection brings no body, so this message is made on the client and reported
        // in the same form as a server error.
        QCOMPARE(m_recorder->responseErrors.first().value("message").toString(), QStringLiteral("NETWORK_ERROR"));
    }

    void linksLeadOn()
    {
        QTest::mouseClick(find<LinkButton>(m_page.get(), QStringLiteral("login_forgot_password")), Qt::LeftButton);
        QTest::mouseClick(find<LinkButton>(m_page.get(), QStringLiteral("login_register")), Qt::LeftButton);
        // The links navigate in different ways: recover-password is pushed, while register is
        // reached by go. The recorder just notes the calls, so the page stays and both links can
        // be clicked in turn.
        QCOMPARE(m_recorder->navigations, (QStringList{"pushNamed recover-password", "goNamed register"}));
    }

    void wideAbove800()
    {
        // The limit is exclusive: 800 is still narrow and 801 is wide.
        m_page->resize(800, 800);
        QVERIFY(!m_page->wide());
        m_page->resize(801, 800);
        QVERIFY(m_page->wide());
    }

    // The page closed while its request runs: nothing happens afterwards.
    void pageGoneDuringTheRequest()
    {
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"token", "t"}, {"user", QJsonObject{{"_id", "u"}}}}));
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("player"));
        type(m_page.get(), QStringLiteral("password"), QStringLiteral("secret1"));
        QTest::mouseClick(submit(), Qt::LeftButton);
        // Deleted before the event loop can deliver the reply, so the sign-in has to finish
        // without touching the page or its widgets.
        m_page.reset();
        // With no button left to poll, the stored token marks that the reply was handled. Without
        // this wait the empty checks below would pass before anything had happened.
        QTRY_COMPARE(m_store->values.value("token"), QStringLiteral("t"));
        // One turn of the event loop: a queued navigation would have run by now.
        QTest::qWait(0);
        QVERIFY(m_recorder->navigations.isEmpty());
        QCOMPARE(m_recorder->profileFetches, 0);
    }

    void backButtonPopsOrGoesToWelcome()
    {
        Recorder recorder;
        AuthPageContext context = makeContext(recorder, m_store);
        AuthScaffold scaffold(new QWidget, true, true, context.navigation);
        // canPop is still at its default here, and the arrow falls back to the welcome route. Once
        // it is true, the same arrow pops.
        QTest::mouseClick(scaffold.backButton(), Qt::LeftButton);
        recorder.canPop = true;
        QTest::mouseClick(scaffold.backButton(), Qt::LeftButton);
        QCOMPARE(recorder.navigations, (QStringList{"goNamed welcome", "pop"}));
        QCOMPARE(scaffold.backButton()->accessibleName(), QStringLiteral("Back"));
        // With false as the second argument the scaffold has no arrow, and backButton() returns
        // null.
        AuthScaffold welcome(new QWidget, false, true, context.navigation);
        QVERIFY(!welcome.backButton());
    }

    void tabWalksTheControlsWithoutInvisibleStops()
    {
        Recorder recorder;
        AuthScaffold frame(new LoginPage(makeContext(recorder, m_store)), true, true,
                           makeContext(recorder, m_store).navigation);
        frame.resize(1280, 800);
        showPage(&frame);
        frame.backButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frame.backButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit(&frame, QStringLiteral("username")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit(&frame, QStringLiteral("password")));
        // The eye is the next stop, named for what a press does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *eye = find<IconButton>(&frame, QStringLiteral("password_visibility"));
        QCOMPARE(QApplication::focusWidget(), eye);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        // Space presses the eye: the password becomes readable and the eye's name changes to the
        // opposite action.
        QTest::keyClick(eye, Qt::Key_Space);
        QCOMPARE(edit(&frame, QStringLiteral("password"))->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));
        // Every stop of a full round is a control a user sees take the focus.
        QWidget *start = QApplication::focusWidget();
        // Starts and ends at the eye. The cap of 12 keeps the loop finite if the focus does not
        // come round.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now && now->isVisible());
            // Qt's scroll areas accept Tab focus by default, which would give a stop with nothing
            // for the user to operate.
            QVERIFY2(!qobject_cast<QAbstractScrollArea *>(now), now->metaObject()->className());
            if (now == start)
                break;
        }
    }

    void escapeGoesBackLikeTheArrow()
    {
        Recorder recorder;
        AuthScaffold frame(new LoginPage(makeContext(recorder, m_store)), true, true,
                           makeContext(recorder, m_store).navigation);
        frame.resize(1280, 800);
        showPage(&frame);
        edit(&frame, QStringLiteral("username"))->setFocus(Qt::TabFocusReason);
        // Sent to a field inside the page, not to the scaffold, so Escape has to work while the
        // user is typing.
        QTest::keyClick(edit(&frame, QStringLiteral("username")), Qt::Key_Escape);
        QCOMPARE(recorder.navigations, QStringList{"goNamed welcome"});
        // The welcome page has no arrow: Escape does nothing there.
        Recorder welcomeRecorder;
        AuthScaffold welcome(new QLineEdit, false, true, makeContext(welcomeRecorder, m_store).navigation);
        showPage(&welcome);
        welcome.child()->setFocus();
        QTest::keyClick(welcome.child(), Qt::Key_Escape);
        QVERIFY(welcomeRecorder.navigations.isEmpty());
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, or the meta-object
// code is missing at link time.
QTEST_MAIN(TestLoginPage)
#include "test_login_page.moc"
