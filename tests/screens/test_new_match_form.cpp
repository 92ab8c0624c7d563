/*
 * Drives the new-match form against a running local backend and checks what the backend stores,
 * what the form shows and what reaches the local database. initTestCase() prepares what the tests
 * share: time zone, users, sign-in, API address and holders. open() then builds a new form whose
 * context records navigation and saves a created match, and submitAndWait() clicks and waits until
 * the form stops loading. After that, created holds the backend's reply, or nothing when the match
 * was refused. cleanup() empties the shared invitees and duration, so that one form's input does
 * not reach the next.
 */
#include "components/buttons/submit_button.h"
#include "components/forms/date_field.h"
#include "components/forms/date_picker_popup.h"
#include "components/forms/duration_dropdown.h"
#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"
#include "database/conversions.h"
#include "database/store_test_util.h"
#include "models/match.h"
#include "repositories/match_repository.h"
#include "screens/new_match/invitee_chips.h"
#include "screens/new_match/lan_toggle.h"
#include "screens/new_match/new_match_form.h"
#include "screens/new_match_kit.h"
#include "screens/page_test_kit.h"
#include "screens/settings_page_kit.h"
#include "platform/service_locator.h"
#include "services/match_service.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"
#include "support/test_backend.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <ctime>

using namespace std::chrono_literals;

// The new-match form against the local backend: what it sends, its limits, a refusal and a
// created match.
class TestNewMatchForm : public QObject
{
    Q_OBJECT

private:
    TestBackend backend;
    TestBackend::User ann;
    TestBackend::User bob;
    TestBackend::User cy;
    // One store for the services and the repository, so the single sign-in of initTestCase()
    // serves them all.
    std::shared_ptr<kit::MemorySecureStore> storage = std::make_shared<kit::MemorySecureStore>();
    storetest::TempStore store;
    std::unique_ptr<MatchRepository> repo;
    newmatchkit::ManualTimers timers;
    // Null until initTestCase() creates it, after the secure storage is registered; holders() must
    // not be called earlier.
    std::unique_ptr<newmatchkit::Holders> holdersPtr;
    newmatchkit::Holders &holders() { return *holdersPtr; }
    // The backend's reply for a created match, set by the form's storeMatch call. submitAndWait()
    // empties it before each submit.
    std::optional<QJsonObject> created;
    QStringList wentTo;
    std::unique_ptr<QWidget> window;
    // Turns null by itself when the form is deleted with its window, which submitAndWait() checks
    // while it waits.
    QPointer<NewMatchForm> form;

    // The default game is one the backend accepts, so a test that gives no game can create a
    // match. The holders come from the fixture and outlive the form; the window and the form are
    // new each time.
    NewMatchForm *open(int platform, int rawgGame = 1003)
    {
        NewMatchContext context;
        holders().into(context);
        context.matchService = std::make_shared<MatchService>(storage);
        context.users = std::make_shared<UserService>(storage);
        context.delayed = timers.call();
        wentTo.clear();
        // Navigation is only recorded. The form stays in its window after a created match, so a
        // test can still look at its fields.
        context.goNamed = [this](const QString &name) { wentTo << name; };
        // Sets created before the first suspension, then turns the reply into a database row.
        // storedTitles() reads that row back.
        context.storeMatch = [this](QJsonObject reply) -> QCoro::Task<> {
            created = reply;
            QList<MatchCompanion> rows{toMatchCompanion(Match::fromJson(reply))};
            co_await repo->saveMatches(std::move(rows));
        };
        // Also destroys an earlier window, and with it the form that is its child.
        window = std::make_unique<QWidget>();
        window->resize(1200, 1000);
        form = new NewMatchForm(context, RawgGame{QStringLiteral("Rocket League"), rawgGame, std::nullopt}, platform,
                                window.get());
        window->show();
        return form;
    }
    template<typename T>
    T *part(const char *name)
    {
        return pagekit::find<T>(window.get(), QLatin1String(name));
    }
    QLineEdit *line(const char *name) { return part<FormTextInput>(name)->lineEdit(); }
    // Submits and waits for the backend's answer (a created match, a dialog or a field message).
    void submitAndWait()
    {
        // Without this, the match of an earlier submit could pass for the result of this one.
        created.reset();
        part<SubmitButton>("new_match_submit")->click();
        // Relies on loading() being true as soon as click() returns when a request is sent;
        // otherwise the wait would end at once. Input refused by the form itself needs no wait.
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->loading(), 10000);
    }
    // An API address on a loopback port nobody listens on: the request fails without a reply.
    static QString closedPortUrl()
    {
        QTcpServer probe;
        // Given no port, listen() takes a free one chosen by the system. Closing the server leaves
        // an address that nobody answers.
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    // Lists the titles of all matches in the store, which is shared by the tests of this class. A
    // caller should look for its own title and not compare the whole list.
    QStringList storedTitles()
    {
        auto read = [](StoreSession &s) {
            QStringList titles;
            for (const MatchData &row : s.selectRows(MatchTable()))
                titles << row.title;
            return titles;
        };
        return storetest::wait(store.db().read(read));
    }

private slots:
    void initTestCase()
    {
        // The dates are typed in Madrid's time (UTC+1 in March).
        qputenv("TZ", "Europe/Madrid");
        // The C library keeps the time zone it has already read; this makes it read the changed
        // variable.
        tzset();
        EntryFade::setInstant(true);
        QVERIFY2(backend.start(), qPrintable(backend.errorString()));
        // These are the three platforms on which the tests submit matches.
        ann = backend.createUser(QStringLiteral("ann_form"), {{"platforms", QJsonArray{4, 7, 187}}});
        bob = backend.createUser(QStringLiteral("bob_form"));
        cy = backend.createUser(QStringLiteral("cy_form"));
        // Needs ann's account to exist. The token is also used directly, when a test reads a match
        // back from the backend.
        storage->values = {{QStringLiteral("token"), backend.signIn(ann.username, ann.password)},
                           {QStringLiteral("userId"), ann.id}};
        AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), backend.url(QString())}});
        repo = std::make_unique<MatchRepository>(store.db(), RepositoryEnvironment{storage, {}});
        serviceLocator().registerSingleton<SecureStorage>(storage);
        holdersPtr = std::make_unique<newmatchkit::Holders>();
    }
    // Runs after each test and is also called inside the loops of two tests. After such a loop it
    // runs twice in a row, the second time without a window, hence the check.
    void cleanup()
    {
        // Has to come before the window is destroyed, since the overlays are looked up through it.
        if (window)
            settingskit::closeOverlays(window.get());
        window.reset();
        holders().invitees->clear();
        holders().duration->reset();
    }

    void whatTheFormSends()
    {
        // fill works on the open form before the submit, and check gets the match as the backend
        // returns it. A failed check leaves only its own lambda, but Qt Test still counts the test
        // as failed.
        struct Case {
            const char *name;
            int platform;
            std::function<void(TestNewMatchForm &)> fill;
            std::function<void(const QJsonObject &)> check;
        };
        // An empty date is expected to become the current time. Two seconds of room on each side
        // allow for rounding and small delays.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
        // clang-format off
        const QList<Case> cases{
            {"every field empty", 4, [](TestNewMatchForm &) {},
             [before](const QJsonObject &match) {
                 QCOMPARE(match.value("title").toString(), QString());
                 QCOMPARE(match.value("description").toString(), QString());
                 const QDateTime date = QDateTime::fromString(match.value("date").toString(), Qt::ISODateWithMs);
                 QVERIFY(date >= before && date <= QDateTime::currentDateTimeUtc().addSecs(2));
                 // With nothing entered, the match lasts 30 minutes and has no invitees and no
                 // LAN.
                 QCOMPARE(match.value("duration").toInt(), 30);
                 QCOMPARE(match.value("inviteds").toArray(), QJsonArray{});
                 QCOMPARE(match.value("lanEnabled").toBool(), false);
                 QCOMPARE(match.value("platform").toInt(), 4);
             }},
            {"a chosen date in Madrid", 4,
             [](TestNewMatchForm &t) {
                 t.part<DateField>("new_match_date")->setValue(QDateTime(QDate(2027, 3, 1), QTime(14, 30)));
             },
             [](const QJsonObject &match) {
                 // 14:30 in Madrid less one hour is 13:30 in UTC, and the form sends it with
                 // milliseconds and a Z.
                 QCOMPARE(match.value("date").toString(), QStringLiteral("2027-03-01T13:30:00.000Z"));
             }},
            {"title, description, 45 minutes, invitees newest first", 4,
             [](TestNewMatchForm &t) {
                 QTest::keyClicks(t.line("new_match_title"), QStringLiteral("Doubles"));
                 QTest::keyClicks(t.line("new_match_description"), QStringLiteral("Bring snacks"));
                 // Duration and invitees go straight into the shared holders, without the widgets;
                 // the form takes them from there when it submits.
                 t.holders().duration->setMinutes(45);
                 t.holders().invitees->add(ChatUser{t.bob.id, "Bob", "", t.bob.username});
                 t.holders().invitees->add(ChatUser{t.cy.id, "Cy", "", t.cy.username});
             },
             [&](const QJsonObject &match) {
                 QCOMPARE(match.value("title").toString(), QStringLiteral("Doubles"));
                 QCOMPARE(match.value("description").toString(), QStringLiteral("Bring snacks"));
                 QCOMPARE(match.value("duration").toInt(), 45);
                 // Bob was added first and Cy second, so Cy comes first here. The outer
                 // parentheses keep the macro from splitting its argument at the comma between the
                 // braces.
                 QCOMPARE(match.value("inviteds").toArray(), (QJsonArray{cy.id, bob.id}));
             }},
            {"the LAN switched on, on the Switch", 7,
             [](TestNewMatchForm &t) { t.part<LanToggle>("lan_toggle")->click(); },
             [](const QJsonObject &match) { QCOMPARE(match.value("lanEnabled").toBool(), true); }},
            {"no LAN on the PS5", 187,
             [](TestNewMatchForm &t) { QVERIFY(!t.window->findChild<LanToggle *>()); },
             [](const QJsonObject &match) { QCOMPARE(match.value("lanEnabled").toBool(), false); }},
        };
        // clang-format on
        for (const Case &c : cases) {
            open(c.platform);
            c.fill(*this);
            submitAndWait();
            // The cases are not data rows of Qt Test, so the name in the message is what tells
            // which one failed.
            QVERIFY2(created.has_value(), c.name);
            const QString id = created->value("_id").toString();
            // What the backend holds, read back.
            c.check(backend.rest("GET", QStringLiteral("/match/info/") + id, {}, storage->values.value("token")));
            // Qt Test would clean up only after the whole loop. Without this call the 45 minutes
            // and the two invitees of the third case would still be set in the LAN cases.
            cleanup();
        }
    }

    void theLanSwitchShowsOnlyOnItsPlatforms()
    {
        for (int platform : {4, 15, 17, 7, 18, 187, 1, 21, 80}) {
            open(platform);
            // Compares the form with offersLan(), so the loop shows that the two agree on each
            // platform. Actual answers are fixed below, for 17 and 16.
            QCOMPARE(window->findChild<LanToggle *>() != nullptr, NewMatchForm::offersLan(platform));
            cleanup();
        }
        QVERIFY(NewMatchForm::offersLan(17) && !NewMatchForm::offersLan(16));
    }

    void lengthLimits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        // Each limit is tested on both sides: 20 characters pass and 21 do not, 100 pass and 101
        // do not. An empty message stands for an accepted text.
        QTest::newRow("title 20") << "new_match_title" << 20 << QString();
        QTest::newRow("title 21") << "new_match_title" << 21 << "Maximum 20 characters";
        QTest::newRow("description 100") << "new_match_description" << 100 << QString();
        QTest::newRow("description 101") << "new_match_description" << 101 << "Maximum 100 characters";
    }
    void lengthLimits()
    {
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(QString, message);
        open(4);
        // The temporary byte array lives until the end of the whole statement, so the pointer
        // stays valid during the lookup.
        QTest::keyClicks(line(field.toLatin1().constData()), QString(length, QLatin1Char('x')));
        submitAndWait();
        QCOMPARE(part<FormTextInput>(field.toLatin1().constData())->errorText(), message);
        // An accepted text has to create a match and a refused one must not, so one comparison
        // covers both kinds of row.
        QCOMPARE(created.has_value(), message.isEmpty());
    }

    void aRefusalShowsItsReasonAndKeepsTheForm_data()
    {
        QTest::addColumn<int>("game");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("unknown game: the backend's own code") << 999'999 << true << "No game found";
        // The game is one the backend accepts, so the closed port alone causes this failure.
        QTest::newRow("no backend: no code of its own") << 1003 << false << "Network error";
        // clang-format on
    }
    void aRefusalShowsItsReasonAndKeepsTheForm()
    {
        QFETCH(int, game);
        QFETCH(bool, reachable);
        QFETCH(QString, shown);
        const QString apiUrl = backend.url(QString());
        if (!reachable)
            AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), closedPortUrl()}});
        // A failed check returns early, so the address is put back by a guard. Otherwise the tests
        // after this one would go on using the closed port.
        const auto restore = qScopeGuard([apiUrl] {
            AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), apiUrl}});
        });
        open(4, game);
        QTest::keyClicks(line("new_match_title"), QStringLiteral("Kept"));
        holders().invitees->add(ChatUser{bob.id, "Bob", "", bob.username});
        submitAndWait();
        QVERIFY(!created);
        // Exactly one dialog with this text is expected. It may open a little after loading ends,
        // hence the wait.
        QTRY_COMPARE(settingskit::errorDialogs(window.get()), QStringList{shown});
        QCOMPARE(line("new_match_title")->text(), QStringLiteral("Kept"));
        // Title and invitees must survive the refusal, and the button below must work again, so
        // that the user can simply retry.
        QCOMPARE(holders().invitees->userIds(), QStringList{bob.id});
        QVERIFY(wentTo.isEmpty());
        QVERIFY(part<SubmitButton>("new_match_submit")->isEnabled());
    }

    void aCreatedMatchLandsOnTheMatchesPage()
    {
        open(4);
        QTest::keyClicks(line("new_match_title"), QStringLiteral("Landed"));
        part<DateField>("new_match_date")->setValue(QDateTime::currentDateTime().addDays(1));
        // Like the date and the invitee, this differs from what an empty form holds, so the checks
        // below can tell that the form was reset.
        holders().duration->setMinutes(50);
        holders().invitees->add(ChatUser{bob.id, "Bob", "", bob.username});
        wentTo.clear();
        submitAndWait();
        QVERIFY(created);
        // Exactly one navigation is expected, so a second one would fail the test too.
        QCOMPARE(wentTo, QStringList{QStringLiteral("matches")});
        QVERIFY(holders().invitees->state().users.isEmpty());
        QCOMPARE(holders().duration->state().minutes, 30);
        QVERIFY(!part<DateField>("new_match_date")->value());
        // The widgets are checked as well as the holders, because the chips and the dropdown have
        // to follow when the shared values are reset.
        QCOMPARE(part<InviteeChips>("invitee_chips")->chipCount(), 0);
        QCOMPARE(part<DurationDropdown>("duration_dropdown")->value().toInt(), 30);
        QVERIFY(storedTitles().contains(QStringLiteral("Landed")));
    }

    void closingThePickerWithoutAChoiceEmptiesTheDate()
    {
        open(4);
        auto *date = part<DateField>("new_match_date");
        // A date has to be set first, or the empty value at the end would prove nothing.
        date->setValue(QDateTime::currentDateTime().addDays(2));
        date->openPicker();
        QTRY_VERIFY(date->pickerOpen());
        // Escape closes the picker without a choice. The date set before is expected to be gone
        // then, not kept.
        QTest::keyClick(date->picker(), Qt::Key_Escape);
        QTRY_VERIFY(!date->pickerOpen());
        QVERIFY(!date->value());
    }

    void theCardWidthFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("card");
        // The expected width does not simply grow with the window: 1300 gives 700 but 1200 gives
        // 720. At 1200 and 1000 the card is 60 percent of the window; at 800 that would be 480,
        // yet 500 is expected, as it is at 600.
        QTest::newRow("1300") << 1300 << 700;
        QTest::newRow("1200") << 1200 << 720;
        QTest::newRow("1000") << 1000 << 600;
        QTest::newRow("800") << 800 << 500;
        QTest::newRow("600") << 600 << 500;
    }
    // cardWidth() is static and takes just the window's width, so no form is opened here.
    void theCardWidthFollowsTheWindow()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, card);
        QCOMPARE(NewMatchForm::cardWidth(windowWidth), card);
    }
};

QTEST_MAIN(TestNewMatchForm)
#include "test_new_match_form.moc"
