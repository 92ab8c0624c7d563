// The signed-in period: the home page's load (with its 15 s limit on a clock the test
// moves), and sign-out against the real store, the real socket service and the
// socket.io test backend.

#include "blocs/chat/messages_bloc.h"
#include "blocs/chat/user_chats_bloc.h"
#include "blocs/friends/friendships_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/lan/lan_session_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "blocs/session/home_load.h"
#include "blocs/session/session_lifecycle.h"
#include "database/store_error.h"
#include "room/media_devices.h"
#include "testing/room/scripted_media_devices.h"
#include "realtime/listener_work.h"
#include "realtime/realtime_fixture.h"
#include "support/fake_rest_server.h"
#include "support/manual_gate.h"
#include "support/memory_preferences_store.h"

#include <QTest>

using namespace realtimetest;

namespace {

// The default username is the value the load test later looks for in the bloc's state, the stored
// keys and the socket service, so one reply can be followed through all three. Availability 1
// comes out of fromJson as UserAvailability::partners.
QJsonObject profileJson(const QString &username = QStringLiteral("ana_new"))
{
    return {{"_id", me},
            {"name", "Ana"},
            {"username", username},
            {"email", "ana@example.com"},
            {"platforms", QJsonArray{4}},
            {"image", "https://img/i"},
            {"thumb", "https://img/t"},
            {"availability", 1},
            {"notifications", 0}};
}

// Parameters by value and a named awaiter: GCC 12 frees a capturing coroutine lambda's
// state and a braced temporary inside co_await twice.
QCoro::Task<> waitAtGate(std::shared_ptr<ManualGate> gate)
{
    // The gate is moved into the awaiter, which lives in this coroutine's frame, so the gate stays
    // alive while the coroutine is suspended even if the test drops its own pointer.
    ManualGateAwaiter awaiter{std::move(gate)};
    co_await awaiter;
}

// Takes the place of the REST fetch in SessionParts::fetchProfile. The profile is parsed only
// after the gate opens, so a test decides whether the answer comes before or after a timeout or a
// sign-out.
QCoro::Task<UserProfile> profileAfterGate(std::shared_ptr<ManualGate> gate)
{
    co_await waitAtGate(std::move(gate));
    co_return UserProfile::fromJson(profileJson());
}

// A sleep that ends only when the test opens its gate.
struct ManualClock {
    // Shared because each sleep passes its own copy to waitAtGate, while the test keeps this one
    // to release it.
    std::shared_ptr<ManualGate> gate = std::make_shared<ManualGate>();
    std::chrono::milliseconds asked{0};

    // The returned function captures this clock by address, so the clock must outlive the HomeLoad
    // that uses it. The tests declare the clock first, which makes it the later one to be
    // destroyed.
    HomeLoad::Sleep sleep()
    {
        return [this](std::chrono::milliseconds duration) {
            // Recorded before the wait starts, so a test can check the requested limit without any
            // real time passing.
            asked = duration;
            return waitAtGate(gate);
        };
    }
};

} // namespace

// addColumn and QFETCH carry the replies inside a QVariant, which needs the type declared to Qt.
// The macro specialises a Qt template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ScriptedReply)

class TestSessionLifecycle : public QObject
{
    Q_OBJECT

private:
    RealtimeFixture m_fixture;
    FakeRestServer m_rest;
    // What the next makeSession() builds from. A test that replaces a part, such as fetchProfile
    // or clearStore, must call makeSession() again afterwards, because init() has already made a
    // session from the defaults.
    SessionParts m_parts;
    std::unique_ptr<SessionLifecycle> m_session;
    bool m_shown = true;
    int m_loginVisits = 0;
    int m_networkErrors = 0;

    // The hooks read and count through this object when they are called, not when they are made,
    // so m_shown has the value of that moment.
    SessionLoadHooks hooks()
    {
        return {[this] { return m_shown; }, [this] { ++m_loginVisits; }, [this] { ++m_networkErrors; }};
    }

    // Looks m_session up when the load runs, so it uses the session that is in place then,
    // including one a test has remade.
    HomeLoad::Load load()
    {
        return [this] { return m_session->loadSessionData(hooks()); };
    }

    // A lifecycle whose session is the stored user's, as after start-up.
    void makeSession()
    {
        // The new lifecycle is built before the assignment destroys the previous one. The wait for
        // resume() below matters because profile() dereferences session().
        m_session = std::make_unique<SessionLifecycle>(m_parts);
        testkit::awaitTask(m_session->resume());
    }

    // Valid only while there is a session: after logout() session() is null. A test that wants to
    // look at the bloc past sign-out has to take this pointer beforehand.
    std::shared_ptr<UserProfileBloc> profile() const { return m_session->session()->holder<UserProfileBloc>(); }

    std::optional<QString> stored(const char *key) const { return m_fixture.storage->value(QString::fromLatin1(key)); }

    // Ends on loaded as well as on failed, so the caller still has to compare the status. The 10 s
    // are real time, unrelated to the ManualClock.
    void waitFor(HomeLoad &home) { QTRY_VERIFY_WITH_TIMEOUT(home.status() != HomeLoad::Status::loading, 10000); }

    void fillStore()
    {
        // One row for each of the five tables that rowCount() adds up, which is why the sign-out
        // test expects exactly 5 before it starts.
        storeUser(peer, peerName);
        storeGame();
        storeMatch();
        storeMessage(QStringLiteral("m-old"), peer, QDateTime::currentDateTime());
        storeNotification(QStringLiteral("n-old"), NotificationType::system, peer);
    }

    int rowCount()
    {
        return int(rowsOf<UserData>(UserTable()).size() + rowsOf<MatchData>(MatchTable()).size()
                   + rowsOf<GameData>(GameTable()).size() + rowsOf<ChatMessageData>(ChatMessageTable()).size()
                   + notificationRows().size());
    }

    void pushChatMessages(int from, int count)
    {
        // The ids run from live-from to live-(from + count - 1): pushChatMessages(0, 5) sends
        // live-0 to live-4, the same five the sign-out test looks for.
        for (int i = from; i < from + count; ++i) {
            m_fixture.backend.emitEvent(
                QStringLiteral("chat:message"),
                QJsonArray{chatMessageJson(QStringLiteral("live-%1").arg(i), peer, QStringLiteral("hi %1").arg(i))});
        }
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, so a machine without the backend
        // reports no failures.
        QString error;
        if (!m_fixture.setUp(error))
            QSKIP(qPrintable(QStringLiteral("no test backend: ") + error));
        QVERIFY(m_rest.start());
    }

    void init()
    {
        m_fixture.clearStore();
        m_fixture.storage->clear(); // no catch-up against the REST fake
        // The three keys and the two URLs are set before makeSession() below, since resume() takes
        // up the stored user.
        m_fixture.storage->setValue(QString::fromLatin1(securekeys::token), myToken);
        m_fixture.storage->setValue(QString::fromLatin1(securekeys::userId), me);
        m_fixture.storage->setValue(QString::fromLatin1(securekeys::username), myName);
        AppConfig::setValues({{QStringLiteral("API_URL"), m_rest.url(QStringLiteral("/api"))},
                              {QStringLiteral("SOCKETS_URL"), m_fixture.backend.url(QStringLiteral("/"))}});
        m_rest.clear();
        // Only the profile comes from the queue.
        m_rest.setRouter([](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            // No answer from the router leaves the request to the queue. The path is compared
            // whole, so a lookup of another player under /api/user/info/ gets the empty array
            // instead and cannot use up a queued profile.
            if (request.path == QStringLiteral("/api/user/info"))
                return std::nullopt;
            return ScriptedReply::json(QJsonArray{});
        });
        m_shown = true;
        m_loginVisits = 0;
        m_networkErrors = 0;

        m_parts = SessionParts{};
        m_parts.holders = [](const std::shared_ptr<ServiceLocator> &holders) {
            holders->registerLazySingleton<UserChatsBloc>([] { return std::make_shared<UserChatsBloc>(); });
            holders->registerLazySingleton<UserProfileBloc>([] { return std::make_shared<UserProfileBloc>(); });
            holders->registerLazySingleton<PlayerGamesBloc>([] { return std::make_shared<PlayerGamesBloc>(); });
            holders->registerLazySingleton<NotificationsBloc>([] { return std::make_shared<NotificationsBloc>(); });
        };
        m_parts.sockets = m_fixture.service;
        m_parts.storage = m_fixture.clientStorage;
        makeSession();
        m_fixture.startConnected();
    }

    void cleanup()
    {
        // The session goes first, while the socket service it was given is still running.
        m_session.reset();
        m_fixture.service->stop();
    }

    void loadTakesInTheProfileAndHandsTheNameToTheSocket()
    {
        // Queued before the HomeLoad exists, because constructing one already starts the load.
        m_rest.enqueue(ScriptedReply::json(profileJson()));
        ManualClock clock;
        HomeLoad home(load(), clock.sleep());
        waitFor(home);
        QCOMPARE(home.status(), HomeLoad::Status::loaded);
        QCOMPARE(home.profile().value_or(UserProfile{}).username, QStringLiteral("ana_new"));
        QCOMPARE(clock.asked, std::chrono::milliseconds(15000));
        const UserProfileState state = profile()->state();
        QVERIFY(state.loaded);
        QCOMPARE(state.id, me);
        QCOMPARE(state.availability, UserAvailability::partners);
        // "user:update_username" stores the name the mention rule reads.
        QTRY_COMPARE_WITH_TIMEOUT(stored(securekeys::username).value_or(QString()), QStringLiteral("ana_new"), 5000);
        QCOMPARE(m_fixture.service->username(), QStringLiteral("ana_new"));
        QCOMPARE(m_rest.requests().value(0).path, QStringLiteral("/api/user/info"));
        QCOMPARE(m_rest.requests().value(0).header("authorization"), QByteArray("Bearer ") + myToken.toUtf8());
        // The timer ending after the load changes nothing.
        clock.gate->release();
        // Compared without waiting: releasing the gate resumes the sleeper within the call, so a
        // late timeout would already show here.
        QCOMPARE(home.status(), HomeLoad::Status::loaded);
    }

    void theLoadLosesTheRaceAfterFifteenSecondsButGoesOn()
    {
        auto reply = std::make_shared<ManualGate>();
        // Set before makeSession(), so the new session asks this function for the profile and the
        // REST queue plays no part.
        m_parts.fetchProfile = [reply]() { return profileAfterGate(reply); };
        makeSession();
        ManualClock clock;
        HomeLoad home(load(), clock.sleep());
        QCOMPARE(home.status(), HomeLoad::Status::loading);
        clock.gate->release(); // 15 s pass
        QCOMPARE(home.status(), HomeLoad::Status::failed);
        QVERIFY(home.timedOut());
        // The timeout ends only the page's wait. The bloc has neither a profile nor an error yet,
        // as its answer is still behind the other gate.
        QVERIFY(!profile()->state().loaded);
        reply->release(); // the profile comes late: the state holders still take it
        QTRY_VERIFY_WITH_TIMEOUT(profile()->state().loaded, 5000);
        QCOMPARE(home.status(), HomeLoad::Status::failed);
        // The fetch itself succeeded, so the network error hook stays silent; a timeout is told
        // apart through timedOut() alone.
        QCOMPARE(m_networkErrors, 0);
    }

    void failedLoads_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<bool>("signsOut");
        // clang-format off
        QTest::newRow("401") << ScriptedReply::json(QJsonObject{{"message", "MISSING_TOKEN"}}, 401) << true;
        // 401 and 403 end the session whatever message they carry. Each other row is one network
        // error and leaves the user signed in.
        QTest::newRow("403") << ScriptedReply::json(QJsonObject{{"message", "FORBIDDEN"}}, 403) << true;
        QTest::newRow("500") << ScriptedReply::json(QJsonObject{{"message", "boom"}}, 500) << false;
        QTest::newRow("404") << ScriptedReply::json(QJsonObject{}, 404) << false;
        QTest::newRow("dropped") << ScriptedReply::dropped() << false;
        // Valid JSON, but the name is a number, so this one fails while the profile is read and
        // not in the transfer.
        QTest::newRow("not a profile") << ScriptedReply::json(QJsonObject{{"name", 3}}) << false;
        // clang-format on
    }

    void failedLoads()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(bool, signsOut);
        m_rest.enqueue(reply);
        m_rest.enqueue(reply); // a dropped GET is sent once more
        ManualClock clock;
        HomeLoad home(load(), clock.sleep());
        waitFor(home);
        QCOMPARE(home.status(), HomeLoad::Status::failed);
        // The clock's gate is never opened here, so the failure can only come from the load.
        QVERIFY(!home.timedOut());
        // One hook is called, once: the 401 row gives 1 login visit and 0 network errors, the 500
        // row 0 and 1.
        QCOMPARE(m_loginVisits, signsOut ? 1 : 0);
        QCOMPARE(m_networkErrors, signsOut ? 0 : 1);
        QCOMPARE(stored(securekeys::token).has_value(), !signsOut);
        QCOMPARE(m_fixture.service->isRunning(), !signsOut);
        // The frame shows the failure, unless the session ended with it.
        QCOMPARE(m_session->session() != nullptr, !signsOut);
        // profile() needs a session, which the 401 and 403 rows no longer have.
        if (!signsOut) {
            QVERIFY(!profile()->state().loaded);
            QTRY_VERIFY(profile()->state().failed);
        }
    }

    void aLoadForAGonePageDoesNothing()
    {
        // This reply would sign the user out if it were read. The token still being stored at the
        // end, with no request recorded, shows that the page is checked before anything is sent.
        m_rest.enqueue(ScriptedReply::json(QJsonObject{}, 403));
        m_shown = false;
        const auto result = testkit::awaitTask(m_session->loadSessionData(hooks()));
        QVERIFY(!result);
        QCOMPARE(m_rest.requests().size(), 0);
        QVERIFY(stored(securekeys::token).has_value());
    }

    void aProfileArrivingAfterSignOutIsDropped()
    {
        auto reply = std::make_shared<ManualGate>();
        m_parts.fetchProfile = [reply]() { return profileAfterGate(reply); };
        makeSession();
        // Two levels: the outer one is empty until the coroutine has ended, the inner one is empty
        // when the load gave no profile. The test needs a filled outer and an empty inner one.
        std::optional<std::optional<UserProfile>> result;
        auto run = [](SessionLifecycle *session, SessionLoadHooks hooks,
                      std::optional<std::optional<UserProfile>> *out) -> QCoro::Task<> {
            *out = co_await session->loadSessionData(std::move(hooks));
        };
        // A QCoro task starts at once, so the load is already waiting at the reply's gate when
        // logout() begins. The task is kept in a variable while it is under way.
        QCoro::Task<> loading = run(m_session.get(), hooks(), &result);
        // Taken before logout(), after which the session and its locator can no longer be asked
        // for it.
        const std::shared_ptr<UserProfileBloc> first = profile();
        testkit::awaitTask(m_session->logout());
        reply->release();
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
        QVERIFY(!result->has_value());
        // Lets events still queued run, so that a profile set late would show in the check below.
        QCoreApplication::processEvents();
        QVERIFY(!first->state().loaded);
        QVERIFY(!m_session->session());
        QVERIFY(!stored(securekeys::username));
    }

    void signOutLeavesNoRowKeyOrConnection()
    {
        fillStore();
        profile()->add(UserProfileSetEvent{UserProfile::fromJson(profileJson())});
        QCOMPARE(rowCount(), 5);
        QCOMPARE(m_fixture.backend.liveConnections(), 1);

        pushChatMessages(0, 5); // in flight as sign-out begins
        testkit::awaitTask(m_session->logout());
        // Gives the pushed messages time to arrive; without it the checks for missing rows could
        // pass merely because they ran too early.
        m_fixture.settle();

        // Whichever of them the client had read before the socket went, none is left.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!message(QStringLiteral("live-%1").arg(i)));
        QVERIFY(!matchRow());
        QVERIFY(!message(QStringLiteral("m-old")));
        QVERIFY(notificationRows().isEmpty());
        QVERIFY(rowsOf<GameData>(GameTable()).isEmpty());
        QVERIFY(m_fixture.storage->value(QString::fromLatin1(securekeys::token)) == std::nullopt);
        QVERIFY(m_fixture.storage->value(QString::fromLatin1(securekeys::userId)) == std::nullopt);
        QVERIFY(m_fixture.storage->value(QString::fromLatin1(securekeys::username)) == std::nullopt);
        QVERIFY(!m_fixture.service->isRunning());
        // The backend learns of the closed connection a little later than the client, so this
        // count is waited for while isRunning() is compared directly.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.backend.liveConnections(), 0, 5000);
        QVERIFY(!m_session->session());
    }

    void listenerWorkUnderWayLeavesNoRowAfterTheWipe()
    {
        // The messages' author is unknown: storing them waits for the backend's answer about him.
        const QString stranger = QStringLiteral("u-carl");
        m_rest.setRouter([](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path == QStringLiteral("/api/user/info"))
                return std::nullopt;
            // The 300 ms keep the lookup of the author open long enough for sign-out to begin in
            // the middle of it.
            return ScriptedReply::json(QJsonArray{}).after(std::chrono::milliseconds(300));
        });
        m_fixture.recordLocal({QStringLiteral("message")});
        for (int i = 0; i < 5; ++i) {
            m_fixture.backend.emitEvent(QStringLiteral("chat:message"),
                                        QJsonArray{chatMessageJson(QStringLiteral("late-%1").arg(i), stranger,
                                                                   QStringLiteral("hi %1").arg(i))});
        }
        // All five have reached the client's local stream, so their handling has begun before
        // sign-out.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.local(QStringLiteral("message")).size(), 5, 10000);
        // The trailing slash separates the lookup of another player from the request for the
        // user's own profile.
        const auto askedForTheAuthor = [this] {
            for (const RecordedRequest &request : m_rest.requests())
                if (request.path.startsWith(QStringLiteral("/api/user/info/")))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(askedForTheAuthor(), 10000);

        testkit::awaitTask(m_session->logout());
        // Whatever was still under way has ended by now, and it wrote nothing after the wipe.
        testkit::awaitTask(ListenerWork::of(*m_fixture.service).finished());
        m_fixture.settle();
        QVERIFY(rowsOf<ChatMessageData>(ChatMessageTable()).isEmpty());
        // The author is checked too: a lookup that ended late must leave neither the messages nor
        // a user row.
        QVERIFY(rowsOf<UserData>(UserTable()).isEmpty());
    }

    void aFailingWipeStillSignsOut()
    {
        fillStore();
        m_parts.clearStore = []() -> QCoro::Task<> {
            throw StoreError(QStringLiteral("disk full"));
            // Not reached, but it makes the lambda a coroutine. The error is then kept in the task
            // and thrown where logout() awaits it, as with a real wipe, and not by the call
            // itself.
            co_return;
        };
        makeSession();
        // The error reaches the caller, yet the keys are gone and the socket is stopped: sign-out
        // completes those steps whether or not the store could be emptied.
        QVERIFY_THROWS_EXCEPTION(StoreError, testkit::awaitTask(m_session->logout()));
        QVERIFY(m_fixture.storage->value(QString::fromLatin1(securekeys::token)) == std::nullopt);
        QVERIFY(m_fixture.storage->value(QString::fromLatin1(securekeys::userId)) == std::nullopt);
        QVERIFY(!m_fixture.service->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.backend.liveConnections(), 0, 5000);
    }
};

QTEST_MAIN(TestSessionLifecycle)
#include "test_session_lifecycle.moc"
