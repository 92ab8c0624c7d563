/*
 * Checks the order of start-up and what a failure does at different points of it. FakeSteps stands
 * in for the real steps and records their names, run() sends it through runStartup and gathers the
 * log, and the tests compare both with the expected lists. The remaining tests use real parts: the
 * configuration step, the composition root with its session holders, and the preload thread. The
 * registry and the environment belong to the whole process, so cleanup() clears them after each
 * test.
 */
#include "app/app_startup_steps.h"
#include "app/app_window.h"
#include "app/composition_root.h"
#include "app/startup_preload.h"
#include "app/startup_sequence.h"
#include "app/startup_steps.h"
#include "blocs/chat/messages_bloc.h"
#include "blocs/chat/user_chats_bloc.h"
#include "blocs/friends/friendships_bloc.h"
#include "blocs/games/matches_by_game_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/lan/lan_session_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/match_duration_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "blocs/session/session_lifecycle.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "services/sockets_service.h"
#include "support/await_task.h"

#include <QTemporaryFile>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Records every step in order; each can be told to fail.
class FakeSteps final : public StartupSteps
{
public:
    // A name is added before its step can throw, so a failing step is still in the list, as its
    // last entry if start-up ends there.
    QStringList calls;
    // Empty by default, which is the start with nobody signed in.
    std::optional<QString> token;
    QStringList failing; // steps that throw
    // The length of the last pause asked for; zero means that there was none.
    std::chrono::milliseconds paused{0};

    QCoro::Task<> ensureSingleInstance() override
    {
        // Thrown inside a coroutine, the error is kept in the task and comes out where runStartup
        // awaits it. The plain void steps throw straight from the call.
        step("singleInstance");
        co_return;
    }
    void useDeviceLanguage() override { step("language"); }
    void loadConfiguration() override { step("configuration"); }
    void registerBlocs() override { step("blocs"); }
    void registerCubits() override { step("cubits"); }
    void registerServices() override { step("services"); }
    QCoro::Task<std::optional<QString>> readTokenOrStopSockets() override
    {
        step("readToken");
        co_return token;
    }
    QCoro::Task<> resumeSession() override
    {
        step("session");
        co_return;
    }
    QCoro::Task<> initializeNotifications() override
    {
        step("notifications");
        co_return;
    }
    // Records the length and finishes at once, so the tests check the delay without waiting for
    // it.
    QCoro::Task<> pause(std::chrono::milliseconds duration) override
    {
        step("pause");
        paused = duration;
        co_return;
    }
    void startSockets() override { step("sockets"); }
    // A made-up version and language that the test can find again in the debug messages.
    QString appVersion() const override { return QStringLiteral("9.8.7"); }
    QString currentLanguageCode() const override { return QStringLiteral("es"); }
    void prepareWindow() override { step("window"); }
    void startErrorReportingAndRunRoot() override { step("errorReporting"); }

private:
    void step(const QString &name)
    {
        // Must come before the throw: the failure tests read the name of the failing step from
        // calls.
        calls << name;
        if (failing.contains(name))
            throw std::runtime_error(("no " + name).toStdString());
    }
};

// What a run left behind: whether runStartup reported success, and the log texts of the two levels
// the tests look at. Records of other levels are dropped.
struct Outcome {
    bool started;
    QStringList debug;
    QStringList errors;
};

// Uses a logger of its own for each run, so messages from one data row do not reach the next. The
// observer writes into the local outcome by reference, which holds because the logger does not
// outlive this function.
Outcome run(FakeSteps &steps)
{
    AppLogger log;
    Outcome outcome{false, {}, {}};
    log.addObserver([&outcome](const AppLogger::Record &record) {
        // Joins message and exception text, so a test can compare one string such as "Error
        // initializing service: no sockets".
        const QString text = record.message + record.exception;
        if (record.level == AppLogger::Level::error)
            outcome.errors << text;
        else if (record.level == AppLogger::Level::debug)
            outcome.debug << text;
    });
    outcome.started = testkit::awaitTask(runStartup(steps, log));
    return outcome;
}

// The steps that come before the token is read and those that come after the token path. Tests put
// their own part between the two: without a token that is just "readToken".
const QStringList before{"singleInstance", "language", "configuration", "blocs", "cubits", "services"};
const QStringList after{"window", "errorReporting"};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Drops what compositionRootRegistersEveryHolderLazily registered, even if it failed
        // before its own release.
        serviceLocator().reset();
        qunsetenv("TERVALIN_ENV_FILE");
    }

    void storedTokenStartsNotificationsThenTheSocket()
    {
        FakeSteps steps;
        steps.token = QStringLiteral("t");
        const Outcome outcome = run(steps);
        QVERIFY(outcome.started);
        // The socket comes last on the token path, after the notifications and the pause.
        QCOMPARE(steps.calls,
                 (before + QStringList{"readToken", "session", "notifications", "pause", "sockets"} + after));
        QCOMPARE(steps.paused, 300ms);
        QVERIFY(outcome.errors.isEmpty());
        QCOMPARE(outcome.debug,
                 (QStringList{"Service initialized, waiting for login to start", "Current app version: 9.8.7",
                              "Current locale: es"}));
    }

    // The token stays empty, so the session, notifications, pause and socket steps must all be
    // absent from the calls.
    void withoutTokenNothingStarts()
    {
        FakeSteps steps;
        const Outcome outcome = run(steps);
        QVERIFY(outcome.started);
        QCOMPARE(steps.calls, (before + QStringList{"readToken"} + after));
        QVERIFY(outcome.errors.isEmpty());
    }

    // A failure on the token path is logged and start-up goes on to show the window.
    void failingTokenPathIsLoggedAndPassed_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("tokenCalls");
        // clang-format off
        QTest::newRow("notifications") << "notifications" << (QStringList{"readToken", "session", "notifications"});
        // The socket is the last step of the token path, so all five names are recorded. In the
        // row above, a failure in notifications leaves out the pause and the socket.
        QTest::newRow("socket start") << "sockets" << (QStringList{"readToken", "session", "notifications", "pause", "sockets"});
        // clang-format on
    }

    void failingTokenPathIsLoggedAndPassed()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, tokenCalls);
        FakeSteps steps;
        steps.token = QStringLiteral("t");
        steps.failing = {failing};
        const Outcome outcome = run(steps);
        QVERIFY(outcome.started);
        // The closing steps follow in both rows: the error ends the token path but not start-up.
        QCOMPARE(steps.calls, before + tokenCalls + after);
        QCOMPARE(outcome.errors, QStringList{"Error initializing service: no " + failing});
    }

    // A failing awaited step ends start-up there, with its error in the log.
    void failingAwaitedStepEndsStartUp_data()
    {
        QTest::addColumn<QString>("failing");
        // clang-format off
        QTest::newRow("configuration") << "configuration";
        // The name that registerServices() records, not the method's own name.
        QTest::newRow("registration") << "services";
        QTest::newRow("window") << "window";
        // clang-format on
    }

    void failingAwaitedStepEndsStartUp()
    {
        QFETCH(QString, failing);
        FakeSteps steps;
        // No token is set, so the token path stays out of this test and the error can only come
        // from the named step.
        steps.failing = {failing};
        const Outcome outcome = run(steps);
        QVERIFY(!outcome.started);
        // Nothing may run after the failing step. For "configuration" the calls end as
        // singleInstance, language, configuration.
        QCOMPARE(steps.calls.last(), failing);
        QCOMPARE(outcome.errors, QStringList{"main: start-up failed: no " + failing});
        QVERIFY(!steps.calls.contains("errorReporting"));
    }

    // The program's own configuration step: a missing or empty asset ends start-up with a
    // message that names the file.
    void missingOrEmptyConfigurationEndsStartUp_data()
    {
        // The test tells a null array from an empty one: QByteArray() writes no file, while
        // QByteArray("") writes a file of zero bytes.
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("missing") << QByteArray() << "cannot read the configuration asset";
        QTest::newRow("empty") << QByteArray("") << "is empty";
        // Comment lines and blank lines do not count as content, so this file is refused like an
        // empty one.
        QTest::newRow("comments only") << QByteArray("# nothing here\n\n") << "is empty";
        // clang-format on
    }

    void missingOrEmptyConfigurationEndsStartUp()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryFile file;
        QString path = QStringLiteral("/nonexistent/tervalin/.env.prod");
        if (!content.isNull()) {
            QVERIFY(file.open());
            file.write(content);
            // Closing writes the content out before the step reads it. The file itself stays until
            // the QTemporaryFile object goes at the end of the test.
            file.close();
            path = file.fileName();
        }
        qputenv("TERVALIN_ENV_FILE", path.toLocal8Bit());
        AppWindow window;
        AppStartupSteps real(window);
        try {
            real.loadConfiguration();
            // Reached when no error was thrown. QFAIL returns from the test, so an accepted asset
            // cannot pass unnoticed.
            QFAIL("the asset was accepted");
        } catch (const ConfigError &error) {
            const QString text = QString::fromUtf8(error.what());
            // Both parts are needed: the reason, and the path that tells which file is meant.
            QVERIFY2(text.contains(message) && text.contains(path), qPrintable(text));
        }
    }

    // Follows the registry through its whole life: registration, the start of a session, making
    // holders on demand, a repeated registration and the release.
    void compositionRootRegistersEveryHolderLazily()
    {
        serviceLocator().registerSingleton<SecureStorage>(std::make_shared<MemorySecureStorage>());
        registerBlocs();
        registerCubits();
        registerServices();
        ServiceLocator &locator = serviceLocator();
        // The state holders belong to a signed-in period: none is there before one begins.
        QVERIFY(!locator.isRegistered<UserProfileBloc>());
        QVERIFY(!locator.isRegistered<InviteesCubit>());
        // The storage is empty here, yet the holders are expected after resume(): the session
        // period begins without a stored token too.
        testkit::awaitTask(locator.get<SessionLifecycle>().resume());
        QVERIFY(locator.isRegistered<UserProfileBloc>());
        QVERIFY(locator.isRegistered<MessagesBloc>());
        QVERIFY(locator.isRegistered<PlayerGamesBloc>());
        QVERIFY(locator.isRegistered<UserChatsBloc>());
        QVERIFY(locator.isRegistered<NotificationsBloc>());
        QVERIFY(locator.isRegistered<MatchesBloc>());
        QVERIFY(locator.isRegistered<MatchesByGameBloc>());
        QVERIFY(locator.isRegistered<FriendshipsBloc>());
        QVERIFY(locator.isRegistered<MediaSettingsBloc>());
        QVERIFY(locator.isRegistered<LanSessionBloc>());
        QCOMPARE(locator.get<MatchDurationCubit>().state().minutes, 30);
        QVERIFY(locator.get<InviteesCubit>().state().users.isEmpty());
        // The room is given the one media-settings holder, made only when the room asks for it.
        LiveKitBloc &room = locator.get<LiveKitBloc>();
        // Has to come before the next line, which asks for the media settings and so makes them.
        // Making the room alone must not do that.
        QVERIFY(!locator.madeShared<MediaSettingsBloc>());
        QCOMPARE(room.mediaSettings(), locator.getShared<MediaSettingsBloc>());
        // Compares addresses, not values: two holders with equal states would pass a comparison of
        // values.
        QCOMPARE(&locator.getShared<UserProfileBloc>()->state(), &locator.get<UserProfileBloc>().state());

        // A second registerServices keeps the service that is there.
        SocketsService *sockets = &locator.get<SocketsService>();
        registerServices();
        // The same address shows that the first service was kept; a replacement would drop what it
        // had already set up.
        QCOMPARE(&locator.get<SocketsService>(), sockets);

        // A QPointer turns null when its object is destroyed, so it shows that the holder was
        // deleted and not just taken out of the registry.
        QPointer<UserProfileBloc> profile = &locator.get<UserProfileBloc>();
        // The references and raw pointers taken above, such as room and sockets, must not be used
        // from here on.
        releaseRegistrations();
        QVERIFY(profile.isNull());
        QVERIFY(!locator.isRegistered<SocketsService>());
    }

    // The preload's thread is waited for at exit: it must end whether or not the application
    // got as far as letting the keyring warm-up start, and a second finish is harmless.
    void preloadEndsWhenAskedWhereverStartUpGot_data()
    {
        QTest::addColumn<bool>("applicationReady");
        QTest::newRow("ended before the application was made") << false;
        QTest::newRow("keyring warm-up let start") << true;
    }

    void preloadEndsWhenAskedWhereverStartUpGot()
    {
        QFETCH(bool, applicationReady);
        StartupPreload preload;
        if (applicationReady)
            preload.applicationReady();
        // The check is that both calls return. A thread that did not end would leave the test
        // hanging here rather than fail a comparison.
        preload.finish();
        preload.finish();
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
