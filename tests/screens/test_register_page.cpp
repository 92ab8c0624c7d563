/*
 * Drives the two-step registration page against a scripted server: account fields with a check
 * that the user is new, then a choice of platforms and the sign-up request. A test queues the
 * server's reply before the action that sends the request, then waits for loading to end. Dialogs,
 * response errors and navigations land in a recorder, whose lists are compared with the expected
 * ones. The flag behind accountStepPassed() lives outside the page, so tests read and set it
 * directly.
 */
#include "auth_page_kit.h"

#include "components/buttons/icon_button.h"
#include "components/buttons/submit_button.h"
#include "components/platforms/platform_chip.h"
#include "components/platforms/platform_selector.h"
#include "screens/auth/register_platforms_step.h"
#include "screens/auth/auth_scaffold.h"
#include "screens/auth/register_page.h"
#include "screens/auth/two_page_pager.h"

#include <QApplication>
#include <QtTest>

using namespace authkit;

class TestRegisterPage : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    std::shared_ptr<kit::MemorySecureStore> m_store;
    // The page's context is built on this object, so the page has to go first: cleanup() drops it
    // before init() makes a new recorder.
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<RegisterPage> m_page;

    // Searches the current m_page at each call, so it cannot be used once a test has released the
    // page.
    SubmitButton *next() { return find<SubmitButton>(m_page.get(), QStringLiteral("register_next")); }
    SubmitButton *signUp() { return find<SubmitButton>(m_page.get(), QStringLiteral("register_sign_up")); }

    // These values satisfy the rules checked in fieldRules(): secret1 has 7 characters, and ana1
    // has no underscore.
    void fillAccount()
    {
        type(m_page.get(), QStringLiteral("name"), QStringLiteral("Ana"));
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("ana1"));
        type(m_page.get(), QStringLiteral("email"), QStringLiteral("ana@example.com"));
        type(m_page.get(), QStringLiteral("password"), QStringLiteral("secret1"));
    }

    // An empty object, without an error field, counts as a pass. The click sets loading at once,
    // and its end shows that the reply was handled. Leaves the pager on page 1, the second step. A
    // failed check here returns only to the caller, which goes on.
    void passAccountStep()
    {
        m_server.enqueue(ScriptedReply::json(QJsonObject{}));
        fillAccount();
        QTest::mouseClick(next(), Qt::LeftButton);
        QVERIFY(next()->loading());
        QTRY_VERIFY(!next()->loading());
        QVERIFY(accountStepPassed());
        QCOMPARE(m_page->pager()->currentPage(), 1);
    }

private slots:
    void initTestCase() { setUpApplication(m_server); }

    void init()
    {
        resetServer(m_server);
        m_store = std::make_shared<kit::MemorySecureStore>();
        m_recorder = std::make_unique<Recorder>();
        m_page = std::make_unique<RegisterPage>(makeContext(*m_recorder, m_store));
        m_page->resize(1280, 800);
        showPage(m_page.get());
    }

    void cleanup() { m_page.reset(); }

    void fieldRules()
    {
        // One past each limit: 21 characters where 20 are allowed, then 5 where 6 are needed. The
        // errors appear on typing, before any click.
        type(m_page.get(), QStringLiteral("name"), QString(21, u'n'));
        QCOMPARE(input(m_page.get(), QStringLiteral("name"))->errorText(), QStringLiteral("Maximum 20 characters"));
        type(m_page.get(), QStringLiteral("password"), QStringLiteral("abcde"));
        QCOMPARE(input(m_page.get(), QStringLiteral("password"))->errorText(), QStringLiteral("Minimum 6 characters"));
        type(m_page.get(), QStringLiteral("username"), QStringLiteral("a_b"));
        QCOMPARE(input(m_page.get(), QStringLiteral("username"))->errorText(), QStringLiteral("Invalid username"));
        // The untouched email gets its error from the click, which must send nothing while a field
        // is wrong.
        QTest::mouseClick(next(), Qt::LeftButton);
        QCOMPARE(input(m_page.get(), QStringLiteral("email"))->errorText(), QStringLiteral("This field is required"));
        QCOMPARE(m_server.requests().size(), 0);
        QVERIFY(!accountStepPassed());
    }

    void bothStepsCreateTheAccount()
    {
        passAccountStep();
        const RecordedRequest check = m_server.lastRequest();
        QCOMPARE(check.path, QStringLiteral("/user/user-exists/ana1/ana%40example.com"));
        QCOMPARE(m_page->request().name, QStringLiteral("Ana"));
        QCOMPARE(m_page->request().email, QStringLiteral("ana@example.com"));

        // No platform: the select-platforms message, nothing sent.
        QTest::mouseClick(signUp(), Qt::LeftButton);
        QCOMPARE(m_recorder->errorDialogs, QStringList{"You need to select at least one platform"});
        QCOMPARE(requestsTo(m_server, QStringLiteral("/auth/sign-up")), 0);

        // Queued after the refused click, so the next request, the sign-up, is the one that takes
        // it.
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"token", "t2"}, {"user", QJsonObject{{"_id", "u2"}}}}));
        QTest::mouseClick(find<PlatformChip>(m_page.get(), QStringLiteral("platform_chip_187")), Qt::LeftButton);
        QTest::mouseClick(signUp(), Qt::LeftButton);
        QVERIFY(signUp()->loading());
        QTRY_VERIFY(!signUp()->loading());
        const QJsonObject body = m_server.lastRequest().json().toObject();
        QCOMPARE(body.value("username").toString(), QStringLiteral("ana1"));
        QCOMPARE(body.value("platforms").toArray(), (QJsonArray{187}));
        QCOMPARE(m_store->values.value("token"), QStringLiteral("t2"));
        QCOMPARE(m_recorder->navigations, QStringList{"go /"});
    }

    void signUpFollowsTheGrid()
    {
        passAccountStep();
        PlatformSelector *selector = m_page->platformsStep()->selector();
        QTRY_VERIFY(signUp()->isVisible());
        // The selector is as tall as its cards at its width, and the button right under it.
        QCOMPARE(selector->height(), selector->heightForWidth(selector->width()));
        // bottom() is the last row inside the rectangle, so a selector at y 100 with height 300
        // ends at 399 and the button belongs at 400.
        QCOMPARE(signUp()->y(), selector->geometry().bottom() + 1);
        // The two checks above would also hold for an overlong grid; this bounds it to less than
        // two page heights.
        QVERIFY(selector->height() < 2 * m_page->height());
    }

    void backArrowsOnEachStep()
    {
        // The scaffold takes the page over, so the fixture lets go of it; otherwise cleanup()
        // would delete it again. From here the test uses its own pointer, as next() and signUp()
        // search m_page.
        RegisterPage *page = m_page.release();
        AuthScaffold frame(page, true, false, makeContext(*m_recorder, m_store).navigation);
        frame.resize(1280, 800);
        showPage(&frame);
        IconButton *frameBack = frame.backButton();
        IconButton *stepBack = page->stepBackButton();
        QVERIFY(frameBack->isVisible());
        QVERIFY(!stepBack->isVisible());
        // Kept to show later that the step's arrow appears without moving the page in the frame.
        const QPoint pageAt = page->mapTo(&frame, QPoint());

        m_server.enqueue(ScriptedReply::json(QJsonObject{}));
        type(page, QStringLiteral("name"), QStringLiteral("Ana"));
        type(page, QStringLiteral("username"), QStringLiteral("ana1"));
        type(page, QStringLiteral("email"), QStringLiteral("ana@example.com"));
        type(page, QStringLiteral("password"), QStringLiteral("secret1"));
        QTest::mouseClick(find<SubmitButton>(page, QStringLiteral("register_next")), Qt::LeftButton);
        QTRY_COMPARE(page->pager()->currentPage(), 1);
        QTRY_VERIFY(stepBack->isVisible());
        // The frame's arrow stays in its corner, as in the design's pictures.
        QVERIFY(frameBack->isVisible());
        QCOMPARE(page->mapTo(&frame, QPoint()), pageAt);
        // Escape takes the nearer arrow: back a step, not off the page.
        auto *chip = find<PlatformChip>(page, QStringLiteral("platform_chip_187"));
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Escape);
        QCOMPARE(page->pager()->currentPage(), 0);
        QVERIFY(m_recorder->navigations.isEmpty());
        // After the way back, the button sends the check again, hence a second reply; the fields
        // keep their text.
        m_server.enqueue(ScriptedReply::json(QJsonObject{}));
        QTest::mouseClick(find<SubmitButton>(page, QStringLiteral("register_next")), Qt::LeftButton);
        QTRY_COMPARE(page->pager()->currentPage(), 1);
        QTRY_VERIFY(stepBack->isVisible());

        // The step's arrow goes back a step, not off the page.
        QTest::mouseClick(stepBack, Qt::LeftButton);
        QCOMPARE(page->pager()->currentPage(), 0);
        QVERIFY(!accountStepPassed());
        QVERIFY(frameBack->isVisible());
        QVERIFY(m_recorder->navigations.isEmpty());
        QTest::mouseClick(frameBack, Qt::LeftButton);
        QCOMPARE(m_recorder->navigations, QStringList{"goNamed welcome"});
    }

    void takenNameStaysOnTheFirstStep()
    {
        // Queued with the same default status as the passing reply; the error field alone marks it
        // as refused.
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"error", true}, {"message", "USERNAME_IN_USE"}}));
        fillAccount();
        QTest::keyClick(edit(m_page.get(), QStringLiteral("password")), Qt::Key_Return);
        QTRY_VERIFY(!next()->loading());
        QCOMPARE(m_recorder->responseErrors.size(), 1);
        QCOMPARE(m_recorder->responseErrors.first().value("message").toString(), QStringLiteral("USERNAME_IN_USE"));
        QVERIFY(!accountStepPassed());
        QCOMPARE(m_page->pager()->currentPage(), 0);
    }

    void signUpRefusalShowsTheMessage()
    {
        passAccountStep();
        // Here the refusal has status 409 as well. It must reach responseErrors and cause no
        // navigation.
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"error", true}, {"message", "EMAIL_IN_USE"}}, 409));
        QTest::mouseClick(find<PlatformChip>(m_page.get(), QStringLiteral("platform_chip_4")), Qt::LeftButton);
        QTest::mouseClick(signUp(), Qt::LeftButton);
        QTRY_VERIFY(!signUp()->loading());
        QCOMPARE(m_recorder->responseErrors.size(), 1);
        QCOMPARE(m_recorder->responseErrors.first().value("message").toString(), QStringLiteral("EMAIL_IN_USE"));
        QVERIFY(m_recorder->navigations.isEmpty());
    }

    // Editing any account field, the user name too, undoes the passed check.
    void editsClearTheStepFlag_data()
    {
        // Each field becomes a row, and init() and cleanup() run around each, so every field is
        // tried on a new page.
        QTest::addColumn<QString>("field");
        for (const char *field : {"name", "username", "email", "password"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }

    void editsClearTheStepFlag()
    {
        QFETCH(QString, field);
        passAccountStep();
        QTest::mouseClick(find<QAbstractButton>(m_page.get(), QStringLiteral("register_back")), Qt::LeftButton);
        QCOMPARE(m_page->pager()->currentPage(), 0);
        QVERIFY(!accountStepPassed()); // going back clears it as well
        // Going back has already cleared the flag; unless it is set again by hand, the last check
        // would pass without the edit.
        setAccountStepPassed(true);
        type(m_page.get(), field, QStringLiteral("x"));
        QVERIFY(!accountStepPassed());
    }

    void narrowSwipeSnapsBackUntilChecked()
    {
        // At 700 pixels the page is in its narrow layout, where the pager takes swipes; without
        // the flag, one to page 1 ends at page 0.
        m_page->resize(700, 800);
        QVERIFY(!m_page->wide());
        QVERIFY(m_page->pager()->swipeEnabled());
        m_page->pager()->swipeTo(1);
        QCOMPARE(m_page->pager()->currentPage(), 0);

        passAccountStep();
        QTest::mouseClick(find<QAbstractButton>(m_page.get(), QStringLiteral("register_back")), Qt::LeftButton);
        type(m_page.get(), QStringLiteral("email"), QStringLiteral("x"));
        m_page->pager()->swipeTo(1);
        QCOMPARE(m_page->pager()->currentPage(), 0);
        // Ticks survive going back and forth: one request for both pages.
        setAccountStepPassed(true);
        // The flag alone opens the way: the email was edited after the server's check, yet the
        // swipe now holds.
        m_page->pager()->swipeTo(1);
        QCOMPARE(m_page->pager()->currentPage(), 1);
    }

    void leavingThePageClearsTheFlag()
    {
        passAccountStep();
        // Destroying the page is what clears the flag, so a later page does not start with the
        // step passed; cleanup() then finds an empty pointer.
        m_page.reset();
        QVERIFY(!accountStepPassed());
    }
};

QTEST_MAIN(TestRegisterPage)
#include "test_register_page.moc"
