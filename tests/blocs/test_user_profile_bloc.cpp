/*
 * Sends events to a UserProfileBloc and checks the state it ends in, with a scripted local server
 * standing in for the backend. Before a test runs, init() starts the server, puts its URL into the
 * configuration and registers a storage holding a token with the service locator; the bloc is
 * built after that, in the test body. Set, reset and images events are checked as soon as add()
 * returns. A fetch ends later, from the event loop, so those tests wait for a signal, a log record
 * or a request at the server. cleanup() resets the locator, the error reporter and the server
 * between tests.
 */
#include "blocs/profile/user_profile_bloc.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "services/user_service.h"
#include "support/fake_rest_server.h"
#include "support/recording_reporter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The texts all differ, image and thumb too, so two fields swapped on their way into the state
// would fail a comparison.
UserProfile sampleProfile()
{
    UserProfile profile;
    profile.id = QStringLiteral("u1");
    profile.name = QStringLiteral("Ada");
    profile.username = QStringLiteral("ada");
    profile.email = QStringLiteral("ada@example.org");
    profile.platforms = {4, 187};
    profile.image = QStringLiteral("http://img/full.jpg");
    profile.thumb = QStringLiteral("http://img/thumb.jpg");
    profile.availability = UserAvailability::partners;
    return profile;
}

// Only the id varies. The fetch test expects platforms [18] back as a list of one int and
// availability 2 back as UserAvailability::no.
QJsonObject profileJson(const QString &id)
{
    return QJsonObject{
        {"_id", id},    {"name", "Grace"}, {"username", "grace"}, {"email", "g@x.org"}, {"platforms", QJsonArray{18}},
        {"image", "i"}, {"thumb", "t"},    {"availability", 2},   {"notifications", 0}};
}

} // namespace

class TestUserProfileBloc : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_server.start());
        AppConfig::setValues({{QStringLiteral("API_URL"), m_server.url()}});
        m_storage = std::make_shared<MemorySecureStorage>();
        // This is the token the fetch test looks for in the request header, as "Bearer t0k3n".
        m_storage->setValue(QStringLiteral("token"), QStringLiteral("t0k3n"));
        serviceLocator().registerSingleton<SecureStorage>(m_storage);
    }

    // QtTest also calls this after a test that stopped at a failed check, so the reporter set by
    // the failed-fetch test does not stay for the next one.
    void cleanup()
    {
        serviceLocator().reset();
        setErrorReporter(nullptr);
        m_server.clear();
    }

    void setTakesTheProfileAndEqualSetsEmitNothing()
    {
        UserProfileBloc bloc;
        QSignalSpy changes(&bloc, &BlocBase::stateChanged);
        bloc.add(UserProfileSetEvent{sampleProfile()});
        QCOMPARE(changes.count(), 1);
        const UserProfileState &state = bloc.state();
        QVERIFY(state.loaded);
        QCOMPARE(state.id, "u1");
        QCOMPARE(state.name, "Ada");
        QCOMPARE(state.username, "ada");
        QCOMPARE(state.email, "ada@example.org");
        QCOMPARE(state.platforms, (QList<int>{4, 187}));
        QCOMPARE(state.thumb, "http://img/thumb.jpg");
        QCOMPARE(state.image, "http://img/full.jpg");
        QCOMPARE(state.availability, UserAvailability::partners);

        // The profile is built anew here, so it is equal contents, not the same object, that keep
        // the count at 1.
        bloc.add(UserProfileSetEvent{sampleProfile()});
        QCOMPARE(changes.count(), 1);
    }

    void resetEmptiesAndImagesAfterResetStayUnloaded()
    {
        UserProfileBloc bloc;
        bloc.add(UserProfileSetEvent{sampleProfile()});
        bloc.add(UserProfileResetEvent{});
        QCOMPARE(bloc.state(), UserProfileState{});
        QVERIFY(bloc.state().platforms.isEmpty());

        // Images are accepted on an empty state but fill just the two picture fields. Since loaded
        // stays false, pictures without a name do not pass for a profile.
        bloc.add(UserProfileImagesEvent{QStringLiteral("t.jpg"), QStringLiteral("i.jpg")});
        QCOMPARE(bloc.state().thumb, "t.jpg");
        QCOMPARE(bloc.state().image, "i.jpg");
        QVERIFY(!bloc.state().loaded);
        QVERIFY(bloc.state().name.isEmpty());
    }

    void fetchLoadsFromTheBackend()
    {
        m_server.enqueue(ScriptedReply::json(profileJson(QStringLiteral("u9"))));
        UserProfileBloc bloc;
        QSignalSpy changes(&bloc, &BlocBase::stateChanged);
        bloc.add(UserProfileFetchEvent{});
        // wait() counts signals emitted after it starts, so this passes because the state changes
        // later from the event loop and not inside add().
        QVERIFY(changes.wait(5000));
        QCOMPARE(m_server.lastRequest().path, "/user/info");
        QCOMPARE(m_server.lastRequest().header("Authorization"), "Bearer t0k3n");
        QVERIFY(bloc.state().loaded);
        QCOMPARE(bloc.state().id, "u9");
        QCOMPARE(bloc.state().platforms, QList<int>{18});
        QCOMPARE(bloc.state().availability, UserAvailability::no);
    }

    // A failed fetch keeps the state, is logged and reported, and the holder goes on.
    void failedFetchKeepsTheStateAndIsReported()
    {
        auto reporter = std::make_shared<RecordingReporter>();
        setErrorReporter(reporter);
        QStringList errors;
        // The filter on level and prefix leaves out what other classes log about the same failure,
        // which would upset the expected count of 1.
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error && record.message.startsWith("UserProfileBloc"))
                errors << record.message;
        });
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"message", "boom"}}, 503));

        UserProfileBloc bloc;
        bloc.add(UserProfileSetEvent{sampleProfile()});
        // A copy, taken once the profile is set, so that the later comparison is not of the state
        // with itself.
        const UserProfileState before = bloc.state();
        bloc.add(UserProfileFetchEvent{});
        // A failed fetch changes no state, so there is no stateChanged to wait for; the log record
        // is the sign that it has ended.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        appLog().removeObserver(observer);
        QCOMPARE(bloc.state(), before);
        // The user service's client hands the 5xx reply to the reporter.
        QCOMPARE(reporter->reports.size(), 1);
        QCOMPARE(reporter->reports[0].status, 503);

        bloc.add(UserProfileResetEvent{});
        QVERIFY(!bloc.state().loaded);
    }

    // The reply is held back for 50 ms, so it leaves the server after the bloc is destroyed, and
    // the 100 ms wait at the end covers that delay. No state is left to compare: the test passes
    // when the request still arrives and the late reply does not bring the process down.
    void holderGoneBeforeTheReplyChangesNothing()
    {
        m_server.enqueue(ScriptedReply::json(profileJson(QStringLiteral("late"))).after(50ms));
        auto bloc = std::make_unique<UserProfileBloc>();
        bloc->add(UserProfileFetchEvent{});
        bloc.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, 5000);
        QTest::qWait(100); // let the late reply arrive into the dead holder's run
    }

private:
    FakeRestServer m_server;
    std::shared_ptr<MemorySecureStorage> m_storage;
};

// The guiless main gives the event loop that the network and the timers need, without needing a
// display.
QTEST_GUILESS_MAIN(TestUserProfileBloc)
#include "test_user_profile_bloc.moc"
