// Every command of the table, run through the real client against the test backend:
// what reaches the server, what the store and the service keep, which local event follows.
#include "realtime_fixture.h"

#include <functional>
#include <map>

using namespace realtimetest;

namespace {

// One command of the table and what it must lead to.
struct CommandCase {
    QString command;
    // std::nullopt means the command is invoked with no data at all, which is not the same as an
    // empty object: user:logout gets the former, chat:init_chat without a room the latter.
    SocketData data;
    // The event the server receives, or empty when the command emits nothing.
    QString emitted;
    QJsonArray args; // its arguments
    // Compared, like args, when emitted names an event; a row that emits nothing skips both.
    bool ack = false; // whether it asks for an acknowledgement
    // Runs before everyCommand() notes how many events the server has, so nothing done here counts
    // as output of the command.
    std::function<void(RealtimeFixture &)> before = {};
    // Checks the store and the service after the command; empty when nothing changes.
    std::function<void(RealtimeFixture &)> after = {};
    // When this is empty the local events are not looked at, so an empty value does not claim that
    // none was raised.
    QString localEvent = {};
    SocketData localData = {};
    // Checks made once everything the command sent has reached the server.
    std::function<void(RealtimeFixture &)> finally = {};
};

// Gives a braced list of pairs the type QJsonObject, so that a row can write it inline where
// SocketData is expected. If a key is repeated, the later pair replaces the earlier one.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> pairs)
{
    return QJsonObject(pairs);
}

// The table is built on the first call and constant afterwards, so the reference everyCommand()
// takes into it stays valid. The map sorts by key, so rows run in the order of their names, not in
// the order written here. A key is a row name and may carry a suffix; the command to invoke is the
// first field of the case.
const std::map<QString, CommandCase> &cases()
{
    static const std::map<QString, CommandCase> table = [] {
        std::map<QString, CommandCase> t;
        // Serves as input and as expected argument, so the row proves that the object is passed on
        // unchanged. It has no creator, yet the stored row must have one: the client adds it.
        const QJsonObject outgoing
            = object({{"id", "c-1"}, {"conversation", chat}, {"content", "hi ben"}, {"type", 0}});
        // Confirmations are held because a confirmed message moves to the id given by the server,
        // as the row for "chat:sended_message" in the listener tests shows. The lookups of "c-1"
        // below need the row under its first id.
        t["chat:new_message"] = {"chat:new_message",
                                 outgoing,
                                 "chat:message",
                                 QJsonArray{outgoing},
                                 true,
                                 [](RealtimeFixture &f) { f.backend.holdConfirmations(true); },
                                 [](RealtimeFixture &f) {
                                     // The row may be written after invoke() has returned, hence
                                     // the wait. A failed check leaves just this lambda, not the
                                     // test function, which is why everyCommand() asks
                                     // currentTestFailed() afterwards.
                                     QTRY_VERIFY(message(QStringLiteral("c-1")));
                                     const auto row = message(QStringLiteral("c-1"));
                                     // Its acknowledgement may have come; its confirmation is held.
                                     QVERIFY(row->sendState == SendState::pending || row->sendState == SendState::sent);
                                     QCOMPARE(row->status, ChatMessageStatus::sent);
                                     QCOMPARE(row->creator, me);
                                     QCOMPARE(row->content, QStringLiteral("hi ben"));
                                     QCOMPARE(row->type, ChatMessageType::user);
                                     // The backend is shared by all rows, so the hold is lifted
                                     // before the next one runs.
                                     f.backend.holdConfirmations(false);
                                 }};
        // The object is unwrapped on the way: {"room": matchId} goes in, and the bare id goes out
        // as the sole argument.
        t["chat:init_chat with a room"] = {"chat:init_chat",
                                           object({{"room", matchId}}),
                                           "chat:init_chat",
                                           QJsonArray{matchId},
                                           false,
                                           {},
                                           [](RealtimeFixture &f) {
                                               // Compared without waiting, so the room must be set
                                               // by the time invoke() returns. Removing the room's
                                               // desktop notifications may take longer and is
                                               // polled.
                                               QCOMPARE(f.service->currentRoom(), matchId);
                                               QTRY_COMPARE(f.desktop->deletedRooms, QStringList{matchId});
                                           }};
        // A missing room goes out as one explicit null, not as an empty argument list. The room
        // set beforehand makes the clearing visible, because a room that was empty already would
        // pass without it.
        t["chat:init_chat without a room"]
            = {"chat:init_chat",
               QJsonObject{},
               "chat:init_chat",
               QJsonArray{QJsonValue::Null},
               false,
               [](RealtimeFixture &f) { f.service->setCurrentRoom(matchId); },
               [](RealtimeFixture &f) { QCOMPARE(f.service->currentRoom(), QString()); }};
        // Has the same local effect as chat:init_chat, setting the room and removing its
        // notifications, but the server hears nothing of it.
        t["chat:join_room"] = {"chat:join_room", object({{"room", chat}}), {}, {}, false, {}, [](RealtimeFixture &f) {
                                   QCOMPARE(f.service->currentRoom(), chat);
                                   QTRY_COMPARE(f.desktop->deletedRooms, QStringList{chat});
                               }};
        t["chat:leave_room"] = {"chat:leave_room",
                                std::nullopt,
                                {},
                                {},
                                false,
                                [](RealtimeFixture &f) { f.service->setCurrentRoom(chat); },
                                [](RealtimeFixture &f) { QCOMPARE(f.service->currentRoom(), QString()); }};
        // Clears the room as chat:leave_room does, but also tells the server, with an empty
        // argument list.
        t["chat:disconnect_chat"] = {"chat:disconnect_chat",
                                     std::nullopt,
                                     "chat:disconnect_chat",
                                     QJsonArray{},
                                     false,
                                     [](RealtimeFixture &f) { f.service->setCurrentRoom(matchId); },
                                     [](RealtimeFixture &f) { QCOMPARE(f.service->currentRoom(), QString()); }};
        const QJsonObject status = object({{"id", "s-1"}, {"status", 2}});
        t["chat:update_recipient_status"]
            = {"chat:update_recipient_status", status, "chat:update_recipient_status", QJsonArray{status}};
        // A purely local change: the new name must reach both the service and the stored
        // "username" value, and the server is sent nothing.
        t["user:update_username"]
            = {"user:update_username", object({{"username", "ana_2"}}), {}, {}, false, {}, [](RealtimeFixture &f) {
                   QTRY_COMPARE(f.service->username(), QStringLiteral("ana_2"));
                   QTRY_COMPARE(f.storage->value(QStringLiteral("username")),
                                std::optional<QString>(QStringLiteral("ana_2")));
                   // init() stores the users again but does not reset the service's name, so it is
                   // put back here for the rows that follow.
                   f.service->setUsername(myName);
               }};
        // The number is taken out of its object: {"availability": 1} becomes the single argument
        // 1.
        t["user:update_availability"]
            = {"user:update_availability", object({{"availability", 1}}), "user:update_availability", QJsonArray{1}};
        t["user:logout"] = {"user:logout", std::nullopt, "user:logout", QJsonArray{}};
        for (const char *name :
             {"user:request_connection", "user:accept_request", "user:reject_connection", "user:cancel_connection"}) {
            t[name] = {name, object({{"user", peer}}), name, QJsonArray{peer}};
        }
        // Missing data does not stop this command; it goes out with no arguments. chat:new_message
        // without data is dropped instead.
        t["user:request_connection without data"]
            = {"user:request_connection", std::nullopt, "user:request_connection", QJsonArray{}};
        t["user:read_all_notifications with unread"]
            = {"user:read_all_notifications",
               std::nullopt,
               "user:read_all_notifications",
               QJsonArray{},
               false,
               [](RealtimeFixture &) { storeNotification(QStringLiteral("n-1"), NotificationType::system, peer); },
               [](RealtimeFixture &) {
                   // The rows turn read only when the server says so.
                   QCOMPARE(notificationRows().first().read, false);
               }};
        // The last argument stores n-1 as already read. With no unread row left to mark, the
        // command sends nothing.
        t["user:read_all_notifications without unread"]
            = {"user:read_all_notifications", std::nullopt, {}, {}, false, [](RealtimeFixture &) {
                   storeNotification(QStringLiteral("n-1"), NotificationType::system, peer, true);
               }};
        t["match:join_to_match"]
            = {"match:join_to_match", object({{"match", matchId}}), "match:join_to_match", QJsonArray{matchId}};
        t["match:leave_match"]
            = {"match:leave_match", object({{"match", matchId}}), "match:leave_match", QJsonArray{matchId}};
        // The player is appended, so {peer} becomes {peer, me}; the comparison covers the order as
        // well.
        t["match:new_player_to_match"] = {"match:new_player_to_match",
                                          object({{"match", matchId}, {"player", me}}),
                                          {},
                                          {},
                                          false,
                                          [](RealtimeFixture &) { storeMatch(matchId, {peer}); },
                                          [](RealtimeFixture &) {
                                              QTRY_COMPARE(matchRow()->joined, (QStringList{peer, me}));
                                          }};
        // The row goes once the backend has acknowledged the deletion. Of n-1 and n-2 just n-2 may
        // remain, which shows that the deletion goes by id.
        t["notification:delete"] = {"notification:delete",
                                    object({{"id", "n-1"}}),
                                    "notification:delete",
                                    QJsonArray{QStringLiteral("n-1")},
                                    true,
                                    [](RealtimeFixture &) {
                                        storeNotification(QStringLiteral("n-1"), NotificationType::system, peer);
                                        storeNotification(QStringLiteral("n-2"), NotificationType::system, peer);
                                    },
                                    [](RealtimeFixture &) {
                                        QTRY_COMPARE(notificationRows().size(), 1);
                                        QCOMPARE(notificationRows().first().id, QStringLiteral("n-2"));
                                    }};
        // The counterpart of the row above: the request still asks for an acknowledgement, but
        // none comes, so the notification must stay. This is checked in finally, because right
        // after invoke() the row would be there even if its deletion were under way.
        t["notification:delete without acknowledgement"]
            = {"notification:delete",
               object({{"id", "n-1"}}),
               "notification:delete",
               QJsonArray{QStringLiteral("n-1")},
               true,
               [](RealtimeFixture &f) {
                   f.backend.setAckRule(QStringLiteral("notification:delete"), false);
                   storeNotification(QStringLiteral("n-1"), NotificationType::system, peer);
               },
               {},
               {},
               {},
               [](RealtimeFixture &f) {
                   f.settle();
                   QCOMPARE(notificationRows().size(), 1);
                   f.backend.setAckRule(QStringLiteral("notification:delete"), true);
               }};
        t["notification:delete_chat_notifications"]
            = {"notification:delete_chat_notifications",
               object({{"room", chat}}),
               {},
               {},
               false,
               {},
               [](RealtimeFixture &f) { QTRY_COMPARE(f.desktop->deletedRooms, QStringList{chat}); }};
        // The whole list of calls is compared, so one blanket removal is expected and no removal
        // per room beside it.
        t["notification:delete_all_notifications"]
            = {"notification:delete_all_notifications", std::nullopt, {}, {}, false, {}, [](RealtimeFixture &f) {
                   QTRY_COMPARE(f.desktop->calls, QStringList{QStringLiteral("deleteAllNotifications")});
               }};
        // The client answers this itself with a local event. The answer is true because
        // initTestCase() has connected, and it can be seen because "socket_status" is recorded
        // there.
        t["is_socket_connected"] = {"is_socket_connected",        std::nullopt, {}, {}, false, {}, {}, "socket_status",
                                    object({{"connected", true}})};
        const QJsonObject signal = object({{"to", peer}, {"sdp", "v=0"}});
        // These pass their object to the server under the same name, unchanged. leave_call_room is
        // also the marker of everyCommand(), which tells the two apart by their arguments.
        for (const char *relay : {"make_call", "answer_call", "ice_candidate", "join_call_room", "leave_call_room",
                                  "make_room_call", "answer_room_call", "room_ice_candidate"}) {
            t[relay] = {relay, signal, relay, QJsonArray{signal}};
        }
        return t;
    }();
    return table;
}

} // namespace

// The rows and tests share one fixture with one connection, so whatever a test changes in the
// backend or the service has to be put back before the next one.
class TestSocketCommands : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;

private slots:
    void initTestCase()
    {
        QString error;
        // A failure in initTestCase() makes Qt Test skip the test functions, so none of them runs
        // on a fixture that is half set up.
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        m_f.recordLocal({QStringLiteral("socket_status")});
        m_f.startConnected();
    }

    // Qt Test calls this before each data row too, so a row starts without the messages, matches
    // and notifications of the row before it.
    void init()
    {
        m_f.clearStore();
        storeUser(me, myName);
        storeUser(peer, peerName);
    }

    void everyCommand_data()
    {
        QTest::addColumn<QString>("name");
        // Just the name becomes a column; the test looks the case up again. newRow() copies the
        // tag, so the temporary behind qPrintable() may go.
        for (const auto &[name, c] : cases())
            QTest::newRow(qPrintable(name)) << name;
    }

    void everyCommand()
    {
        QFETCH(QString, name);
        const CommandCase &c = cases().at(name);
        if (c.before)
            c.before(m_f);
        // The server's list of events grows over the whole run, so this index marks where the
        // events of this row begin.
        const int from = m_f.backend.events().size();

        m_f.service->invoke(c.command, c.data);
        if (c.after)
            c.after(m_f);
        // A check that failed inside the lambda returned from the lambda alone. Without this line
        // the test would go on from a state already known to be wrong.
        if (QTest::currentTestFailed())
            return;
        // Work still going on could emit after the marker, and the marker would then not be the
        // last event, as the loop below expects.
        m_f.settle();
        // A relay as a marker: everything emitted before it has reached the server once it has.
        const QJsonObject marker{{QStringLiteral("marker"), name}};
        m_f.service->invoke(QStringLiteral("leave_call_room"), marker);
        // The arguments are compared as well as the name, since the leave_call_room row sends that
        // event itself before the marker does.
        QTRY_VERIFY_WITH_TIMEOUT(!m_f.clientEvents(QStringLiteral("leave_call_room"), from).isEmpty()
                                     && m_f.clientEvents(QStringLiteral("leave_call_room"), from)
                                             .last()
                                             .toObject()
                                             .value(QLatin1String("args"))
                                             .toArray()
                                         == QJsonArray{marker},
                                 5000);

        QJsonArray emitted = m_f.backend.events();
        QJsonArray mine;
        // The last event is the marker and is left out. With from at 7 and 9 events in the list,
        // index 7 alone is taken and mine holds one event.
        for (int i = from; i < emitted.size() - 1; ++i)
            mine.append(emitted.at(i));
        if (c.emitted.isEmpty()) {
            QCOMPARE(mine.size(), 0);
        } else {
            QCOMPARE(mine.size(), 1);
            const QJsonObject event = mine.first().toObject();
            QCOMPARE(event.value(QLatin1String("event")).toString(), c.emitted);
            QCOMPARE(event.value(QLatin1String("args")).toArray(), c.args);
            QCOMPARE(event.value(QLatin1String("ack")).toBool(), c.ack);
        }
        if (!c.localEvent.isEmpty()) {
            QTRY_COMPARE(m_f.local(c.localEvent).size(), 1);
            QCOMPARE(m_f.local(c.localEvent).first().data, c.localData);
        }
        if (c.finally)
            c.finally(m_f);
    }

    // A repeated message id whose acknowledgement is outstanding rewrites the row and emits nothing.
    void repeatedMessageWhileUnacknowledged()
    {
        // With no acknowledgement the first message stays outstanding, and with confirmations held
        // its row stays under "c-2" for the second invoke to find.
        m_f.backend.setAckRule(QStringLiteral("chat:message"), false);
        m_f.backend.holdConfirmations(true);
        const int from = m_f.backend.events().size();
        const QJsonObject first{{QStringLiteral("id"), QStringLiteral("c-2")},
                                {QStringLiteral("conversation"), chat},
                                {QStringLiteral("content"), QStringLiteral("one")},
                                {QStringLiteral("type"), 0}};
        QJsonObject again = first;
        again.insert(QStringLiteral("content"), QStringLiteral("one, edited"));
        m_f.service->invoke(QStringLiteral("chat:new_message"), first);
        // The first message has to be at the server before the second is invoked; the single event
        // counted here is the one that must still be alone at the end.
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);
        m_f.service->invoke(QStringLiteral("chat:new_message"), again);
        QTRY_COMPARE(message(QStringLiteral("c-2"))->content, QStringLiteral("one, edited"));
        m_f.settle();
        // Counted again after settling, so that a late second emission would be noticed.
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);
        m_f.backend.setAckRule(QStringLiteral("chat:message"), true);
        m_f.backend.holdConfirmations(false);
    }

    // Data the handler cannot read stores nothing and emits nothing; the next command still runs.
    void unreadableMessageIsDropped_data()
    {
        // The rows differ in what is wrong: no data, a type past the highest one used in these
        // tests (2), content that is a number, and a missing id.
        QTest::addColumn<SocketData>("data");
        QTest::newRow("no data") << SocketData();
        // clang-format off
        QTest::newRow("type out of range") << SocketData(QJsonObject{{QStringLiteral("id"), QStringLiteral("c-3")},
                                                                     // clang-format on
                                                                     {QStringLiteral("conversation"), chat},
                                                                     {QStringLiteral("content"), QStringLiteral("x")},
                                                                     {QStringLiteral("type"), 3}});
        // clang-format off
        QTest::newRow("content not text") << SocketData(QJsonObject{{QStringLiteral("id"), QStringLiteral("c-3")},
                                                                    // clang-format on
                                                                    {QStringLiteral("conversation"), chat},
                                                                    {QStringLiteral("content"), 5},
                                                                    {QStringLiteral("type"), 0}});
        // clang-format off
        QTest::newRow("no id") << SocketData(QJsonObject{{QStringLiteral("conversation"), chat},
                                                         // clang-format on
                                                         {QStringLiteral("content"), QStringLiteral("x")},
                                                         {QStringLiteral("type"), 0}});
    }

    void unreadableMessageIsDropped()
    {
        QFETCH(SocketData, data);
        LogCapture log;
        const int from = m_f.backend.events().size();
        m_f.service->invoke(QStringLiteral("chat:new_message"), data);
        // The logged error shows that the handler has given up on the data, so what follows is not
        // checked too early.
        QTRY_COMPARE(
            log.count(AppLogger::Level::error, QStringLiteral("SocketsService: failed to send a chat message")), 1);
        // Serves as the next command and as a marker: once it has arrived, a chat message emitted
        // before it would be in the list too.
        m_f.service->invoke(QStringLiteral("user:logout"));
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("user:logout"), from).size(), 1);
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 0);
        QCOMPARE(messages().size(), 0);
    }

    // The command "stop" closes the connection; the disconnect listener still runs.
    void stopCommand()
    {
        m_f.recordLocal({QStringLiteral("disconnected_socket")});
        m_f.service->invoke(QStringLiteral("stop"));
        // Neither check waits: the service has stopped and let go of its socket by the time
        // invoke() returns, while the local event may come later.
        QVERIFY(!m_f.service->isRunning());
        QVERIFY(!m_f.service->socket());
        QTRY_COMPARE(m_f.local(QStringLiteral("disconnected_socket")).size(), 1);
        // The disconnect must leave a last sync date that can be parsed.
        QVERIFY(parseIsoDateTime(m_f.lastSyncDate()).has_value());
        // Connects again so that the shared fixture is left as initTestCase() set it up.
        m_f.startConnected();
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSocketCommands)
#include "test_socket_commands.moc"
