// LiveConnectionAction over the real client and the socket.io test backend: real users, the
// server's connection events as it pushes them, and payloads no server should send.
#include "realtime/realtime_fixture.h"
#include "screens/people/live_connection_action.h"

#include <QSignalSpy>

using namespace realtimetest;

namespace {

enum class Who { shown, third };

// One pushed event and what the shown user's row must make of it: the action starts at before,
// receives the payload and must end at after. When the two are equal, the event has to be ignored.
struct EventCase {
    const char *event;
    ConnectionStatus before;
    // The payload, given the signed-in user's id, the shown user's and a third one's.
    std::function<QJsonValue(const QString &me, const QString &shown, const QString &third)> payload;
    ConnectionStatus after;
};

QJsonObject request(const QString &sender, const QString &receiver)
{
    return connectionRequestJson(sender, receiver);
}

// The acceptance carries both the new friendship and the request it answers, with the sender as
// user1 and the receiver as user2. The shown user can be on either side, depending on the case.
QJsonObject accepted(const QString &sender, const QString &receiver)
{
    QJsonObject friendship = friendshipJson();
    friendship.insert(QStringLiteral("user1"), sender);
    friendship.insert(QStringLiteral("user2"), receiver);
    return {{QStringLiteral("friendship"), friendship}, {QStringLiteral("request"), request(sender, receiver)}};
}

// clang-format off
const std::map<QString, EventCase> &cases()
{
    using S = ConnectionStatus;
    // The payloads are functions because the user ids exist only once initTestCase has created the
    // users. The key is also the test row's name and has to be unique: std::map keeps the first of
    // two equal keys and silently drops the other. Where a payload is malformed or concerns a
    // third user, the status stays where it was.
    static const std::map<QString, EventCase> table{
        {"a request to the shown user", {"user:new_request_connection", S::none,
            [](auto me, auto shown, auto) { return request(me, shown); }, S::requestSent}},
        {"a request from the shown user", {"user:new_request_connection", S::none,
            [](auto me, auto shown, auto) { return request(shown, me); }, S::requestReceived}},
        {"accepted by the shown user", {"user:request_accepted", S::requestSent,
            [](auto me, auto shown, auto) { return accepted(me, shown); }, S::partner}},
        {"the shown user's request accepted", {"user:request_accepted", S::requestReceived,
            [](auto me, auto shown, auto) { return accepted(shown, me); }, S::partner}},
        {"rejected", {"user:connection_rejected", S::requestSent,
            [](auto me, auto shown, auto) { return request(me, shown); }, S::none}},
        {"cancelled by the shown user", {"user:connection_canceled", S::requestReceived,
            [](auto me, auto shown, auto) { return request(shown, me); }, S::none}},
        {"a request to a third user", {"user:new_request_connection", S::none,
            [](auto me, auto, auto third) { return request(me, third); }, S::none}},
        {"a third user accepted", {"user:request_accepted", S::requestSent,
            [](auto me, auto, auto third) { return accepted(me, third); }, S::requestSent}},
        {"a third user rejected", {"user:connection_rejected", S::requestSent,
            [](auto, auto, auto third) { return request(third, third); }, S::requestSent}},
        {"a malformed request", {"user:new_request_connection", S::none,
            [](auto, auto shown, auto) { return QJsonObject{{"sender", 5}, {"receiver", shown}}; }, S::none}},
        {"a malformed acceptance", {"user:request_accepted", S::requestSent,
            [](auto, auto shown, auto) { return QJsonObject{{"request", shown}}; }, S::requestSent}},
        {"a cancellation without a request", {"user:connection_canceled", S::requestSent,
            [](auto, auto, auto) { return QJsonObject{{"note", "no request here"}}; }, S::requestSent}},
    };
    return table;
}
// clang-format on

} // namespace

class TestLiveConnectionAction : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;
    // The users are created once and shared by the tests, so real commands have to be undone: the
    // request made in followsTheServersAnswersToRealCommands is withdrawn there.
    TestBackend::User m_me;
    TestBackend::User m_shown;
    TestBackend::User m_third;

    PublicUser shownUser(ConnectionStatus connection) const
    {
        // The connection is set by hand, so a row can start from a status that was not first
        // brought about on the server.
        PublicUser user = PublicUser::fromJson(m_shown.profile);
        user.connection = connection;
        return user;
    }

    // Waits until the local stream has carried one more event of that name, and a turn after.
    void waitForLocal(const QString &name, int before)
    {
        // The caller reads the count before it sends anything; read later, it could already
        // include the event and the wait would run out. On a timeout the macro leaves this helper
        // only, so the caller's own checks still run.
        QTRY_VERIFY_WITH_TIMEOUT(m_f.local(name).size() > before, 10000);
        // The recorder may hear the event before the action does; one more turn of the event loop
        // lets deliveries that are already queued finish.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        // The backend's socket hooks act for real users only.
        m_me = m_f.backend.createUser(QStringLiteral("lca_me"));
        m_shown = m_f.backend.createUser(QStringLiteral("lca_shown"));
        m_third = m_f.backend.createUser(QStringLiteral("lca_third"));
        // The token and the user id are stored before startConnected(), so they are in place when
        // the client connects.
        m_f.storage->setValue(QString::fromLatin1(securekeys::token), m_f.backend.signIn(m_me.username, m_me.password));
        m_f.storage->setValue(QString::fromLatin1(securekeys::userId), m_me.id);
        m_f.recordLocal({QStringLiteral("user:new_request_connection"), QStringLiteral("user:request_accepted"),
                         QStringLiteral("user:connection_rejected"), QStringLiteral("user:connection_canceled")});
        m_f.startConnected();
    }

    void everyEvent_data()
    {
        QTest::addColumn<QString>("name");
        // The row carries just the name, and everyEvent looks the case up again; an EventCase
        // would have to be registered as a meta-type to be a column itself.
        for (const auto &[name, c] : cases())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyEvent()
    {
        QFETCH(QString, name);
        const EventCase &c = cases().at(name);
        // The action is built before the event is sent, since it can hear only what arrives once
        // it has subscribed.
        LiveConnectionAction action(shownUser(c.before), m_f.service.get());
        QSignalSpy changes(&action, &LiveConnectionAction::connectionChanged);
        const QString event = QString::fromLatin1(c.event);
        const int before = m_f.local(event).size();
        m_f.backend.emitEvent(event, QJsonArray{c.payload(m_me.id, m_shown.id, m_third.id)});
        waitForLocal(event, before);
        QCOMPARE(action.connection(), c.after);
        // An event that leaves the status as it was must not emit connectionChanged; one that
        // changes it emits exactly once.
        QCOMPARE(changes.size(), c.after == c.before ? 0 : 1);
    }

    // The server's own answers: the signed-in user asks, then withdraws.
    void followsTheServersAnswersToRealCommands()
    {
        LiveConnectionAction action(shownUser(ConnectionStatus::none), m_f.service.get());
        // Both rows listen to the same service; this one must stay at none when the request names
        // the shown user.
        LiveConnectionAction other(PublicUser::fromJson(m_third.profile), m_f.service.get());
        const int requests = m_f.local(QStringLiteral("user:new_request_connection")).size();
        m_f.service->invoke(QStringLiteral("user:request_connection"), QJsonObject{{"user", m_shown.id}});
        waitForLocal(QStringLiteral("user:new_request_connection"), requests);
        QCOMPARE(action.connection(), ConnectionStatus::requestSent);
        QCOMPARE(other.connection(), ConnectionStatus::none);

        const int cancels = m_f.local(QStringLiteral("user:connection_canceled")).size();
        m_f.service->invoke(QStringLiteral("user:cancel_connection"), QJsonObject{{"user", m_shown.id}});
        waitForLocal(QStringLiteral("user:connection_canceled"), cancels);
        QCOMPARE(action.connection(), ConnectionStatus::none);
    }

    // A row that goes takes its subscriptions with it.
    void aRemovedRowHearsNothing()
    {
        // Nothing is asserted about the row itself. A subscription left behind would act on a
        // destroyed object when the event arrives, so the test passes when the event gets through
        // and the process carries on.
        auto action = std::make_unique<LiveConnectionAction>(shownUser(ConnectionStatus::none), m_f.service.get());
        action.reset();
        const int before = m_f.local(QStringLiteral("user:new_request_connection")).size();
        m_f.backend.emitEvent(QStringLiteral("user:new_request_connection"), QJsonArray{request(m_me.id, m_shown.id)});
        waitForLocal(QStringLiteral("user:new_request_connection"), before);
    }
};

// This main creates a QCoreApplication, so the tests run without a display but must not build
// widgets.
QTEST_GUILESS_MAIN(TestLiveConnectionAction)
#include "test_live_connection_action.moc"
