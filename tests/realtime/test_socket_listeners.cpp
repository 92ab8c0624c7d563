// Every server event, pushed by the test backend to the real client: the store change,
// the local event re-emitted and the desktop notification, and what an unreadable payload does.
#include "realtime_fixture.h"

#include "realtime/listener_queue.h"
#include "realtime/open_match_page.h"
#include "realtime/socket_listeners.h"

#include <functional>
#include <map>

using namespace realtimetest;

namespace {

// One server event and all it may lead to. Unlike in the command table, empty values are claims
// here: an empty localEvent means that no recorded local event may appear, and an empty desktop
// list that no desktop call may be made.
struct EventCase {
    QString event;
    QJsonArray args;
    // Stores the rows the event is to change or remove; events that create a row or are merely
    // re-emitted leave it empty.
    std::function<void(RealtimeFixture &)> before = {};
    // Waits for and checks the store change; empty when the event changes no row.
    std::function<void(RealtimeFixture &)> after = {};
    QString localEvent = {}; // re-emitted locally, or empty
    SocketData localData = {};
    QStringList desktop = {}; // desktop notification calls, in order
};

// A fixed date in the past, so a row that took it over can be told from one still holding the time
// at which the test stored it.
const QString sent = QStringLiteral("2026-03-01T12:00:05.000Z");

// Built on the first call and shared by everyEvent_data() and everyEvent(). Rows run in the order
// of their keys, and a suffix such as "sent by me" tells apart cases of the same event.
const std::map<QString, EventCase> &cases()
{
    static const std::map<QString, EventCase> table = [] {
        std::map<QString, EventCase> t;
        // Pushed as the payload and expected as the local data, so the listener has to hand it on
        // as it came.
        const QJsonObject incoming = chatMessageJson(QStringLiteral("s-10"), peer, QStringLiteral("hello ana"));
        // Re-emitted under the shorter name "message". The stored row is confirmed at once, as it
        // comes from the server and has nothing left to wait for.
        t["chat:message"] = {"chat:message",
                             QJsonArray{incoming},
                             {},
                             [](RealtimeFixture &) {
                                 QTRY_VERIFY(message(QStringLiteral("s-10")));
                                 QCOMPARE(message(QStringLiteral("s-10"))->sendState, SendState::confirmed);
                                 QCOMPARE(message(QStringLiteral("s-10"))->creator, peer);
                             },
                             "message",
                             incoming,
                             {QStringLiteral("displayRoomMessage")}};
        // The server's answer to a message of this client: uid names the local row, and message
        // brings its final id and date. Row c-10 must become s-11, so finding both would mean a
        // duplicate.
        t["chat:sended_message"]
            = {"chat:sended_message",
               QJsonArray{QJsonObject{{"uid", "c-10"}, {"message", QJsonObject{{"id", "s-11"}, {"date", sent}}}}},
               [](RealtimeFixture &) { storeMessage(QStringLiteral("c-10"), me, QDateTime::currentDateTime(), true); },
               [](RealtimeFixture &) {
                   QTRY_VERIFY(message(QStringLiteral("s-11")));
                   QVERIFY(!message(QStringLiteral("c-10")));
                   QCOMPARE(message(QStringLiteral("s-11"))->sendState, SendState::confirmed);
                   // Both sides are compared in UTC, so the time zone of the machine plays no
                   // part.
                   QCOMPARE(message(QStringLiteral("s-11"))->date.toUTC(), *parseIsoDateTime(sent));
               }};
        // Status 2 in the payload becomes ChatMessageStatus::read on the row with that id.
        t["chat:message_recipient_update"] = {
            "chat:message_recipient_update", QJsonArray{QJsonObject{{"id", "s-12"}, {"status", 2}}},
            [](RealtimeFixture &) { storeMessage(QStringLiteral("s-12"), me, QDateTime::currentDateTime()); },
            [](RealtimeFixture &) { QTRY_COMPARE(message(QStringLiteral("s-12"))->status, ChatMessageStatus::read); }};
        // The bare number is wrapped for local listeners: argument 2 becomes {"availability": 2}.
        t["user:update_availability"]
            = {"user:update_availability",      QJsonArray{2}, {}, {}, "user:update_availability",
               QJsonObject{{"availability", 2}}};
        // No match is stored beforehand, so the event has to create the row and not just change
        // one. Status 1 in the payload reads back as running.
        t["match:updated"] = {"match:updated", QJsonArray{matchJson(matchId, 1)}, {}, [](RealtimeFixture &) {
                                  QTRY_VERIFY(matchRow());
                                  QCOMPARE(matchRow()->title, QStringLiteral("Saturday squad"));
                                  QCOMPARE(matchRow()->status, MatchStatus::running);
                              }};
        // The payload is nested under "resp" before it is re-emitted, unlike the events that pass
        // theirs on as it is.
        t["match:player_left_match"]
            = {"match:player_left_match", QJsonArray{QJsonObject{{"match", matchId}}},           {}, {},
               "match:player_left_match", QJsonObject{{"resp", QJsonObject{{"match", matchId}}}}};
        // Leaves the same row as the local command of that name: {peer} becomes {peer, me}.
        t["match:new_player_to_match"]
            = {"match:new_player_to_match", QJsonArray{QJsonObject{{"match", matchId}, {"user", me}}},
               [](RealtimeFixture &) { storeMatch(matchId, {peer}); },
               [](RealtimeFixture &) {
                   QTRY_COMPARE(matchRow()->joined, (QStringList{peer, me}));
               }};
        const QJsonObject invitation{{"name", "Saturday squad"},
                                     {"url", "/match/m-1"},
                                     {"match", matchId},
                                     {"img", QJsonValue::Null},
                                     {"user", peer}};
        t["match:invitation"] = {"match:invitation",
                                 QJsonArray{invitation},
                                 {},
                                 {},
                                 "match:invitation",
                                 invitation,
                                 {QStringLiteral("displayInvitation")}};
        // The payload carries no status; the event itself turns the stored match to running. It
        // ends in a desktop notification, with no local event.
        t["match:match_ready"] = {"match:match_ready",
                                  QJsonArray{QJsonObject{{"title", "Friday squad"}, {"match", matchId}}},
                                  [](RealtimeFixture &) { storeMatch(); },
                                  [](RealtimeFixture &) { QTRY_COMPARE(matchRow()->status, MatchStatus::running); },
                                  {},
                                  {},
                                  {QStringLiteral("displayMatchReady")}};
        // The argument is the bare match id, not an object. The row stays and changes its status,
        // while match:player_removed deletes it.
        t["match:cancelled"] = {"match:cancelled", QJsonArray{matchId}, [](RealtimeFixture &) { storeMatch(); },
                                [](RealtimeFixture &) { QTRY_COMPARE(matchRow()->status, MatchStatus::cancelled); }};
        t["match:player_removed"]
            = {"match:player_removed", QJsonArray{matchId}, [](RealtimeFixture &) { storeMatch(); },
               [](RealtimeFixture &) { QTRY_VERIFY(!matchRow()); }};
        const QJsonObject request = connectionRequestJson(peer, me);
        t["user:new_request_connection"] = {
            "user:new_request_connection",        QJsonArray{request}, {}, {}, "user:new_request_connection", request,
            {QStringLiteral("requestConnection")}};
        // The same event with me as the sender is still re-emitted, but no desktop notification is
        // due for a request of one's own.
        t["user:new_request_connection sent by me"] = {"user:new_request_connection",
                                                       QJsonArray{connectionRequestJson(me, peer)},
                                                       {},
                                                       {},
                                                       "user:new_request_connection",
                                                       connectionRequestJson(me, peer)};
        const QJsonObject acceptedByMe{{"friendship", friendshipJson()}, {"request", request}};
        // Three notifications, of which just n-1 is both a request and from peer. n-2 has the
        // wrong type and n-3 the wrong sender, so a deletion that tested one condition alone would
        // take too many.
        const auto requestNotes = [](RealtimeFixture &) {
            storeNotification(QStringLiteral("n-1"), NotificationType::request, peer);
            storeNotification(QStringLiteral("n-2"), NotificationType::system, peer);
            storeNotification(QStringLiteral("n-3"), NotificationType::request, QStringLiteral("u-cid"));
        };
        // Two rows left, n-2 and then n-3, mean that n-1 alone was deleted.
        const auto peerRequestsGone = [](RealtimeFixture &) {
            QTRY_COMPARE(notificationRows().size(), 2);
            QCOMPARE(notificationRows().at(0).id, QStringLiteral("n-2"));
            QCOMPARE(notificationRows().at(1).id, QStringLiteral("n-3"));
        };
        // The request came from peer, so its notification has served its purpose and goes. The
        // acceptance was mine, so the desktop shows nothing.
        t["user:request_accepted by me"] = {"user:request_accepted", QJsonArray{acceptedByMe}, requestNotes,
                                            peerRequestsGone,        "user:request_accepted",  acceptedByMe};
        // Here the request was mine. Peer's own request is still open, so all three notifications
        // stay, and the desktop tells me of the acceptance.
        const QJsonObject acceptedMine{{"friendship", friendshipJson()}, {"request", connectionRequestJson(me, peer)}};
        t["user:request_accepted of my request"] = {"user:request_accepted",
                                                    QJsonArray{acceptedMine},
                                                    requestNotes,
                                                    [](RealtimeFixture &) { QCOMPARE(notificationRows().size(), 3); },
                                                    "user:request_accepted",
                                                    acceptedMine,
                                                    {QStringLiteral("showRequestAcceptedNotification")}};
        // The payload is not passed on: local listeners get the event without data, hence
        // std::nullopt and not an empty object.
        t["user:removed_partner"] = {"user:removed_partner",
                                     QJsonArray{QJsonObject{{"user", peer}}},
                                     {},
                                     {},
                                     "user:removed_partner",
                                     std::nullopt};
        // Clears peer's request notification just as an acceptance does, with no desktop call.
        t["user:connection_rejected"] = {"user:connection_rejected", QJsonArray{request},        requestNotes,
                                         peerRequestsGone,           "user:connection_rejected", request};
        // Rejecting my request says nothing about the one peer sent, so the stored notifications
        // stay as they are.
        t["user:connection_rejected of my request"]
            = {"user:connection_rejected",
               QJsonArray{connectionRequestJson(me, peer)},
               requestNotes,
               [](RealtimeFixture &) { QCOMPARE(notificationRows().size(), 3); },
               "user:connection_rejected",
               connectionRequestJson(me, peer)};
        t["user:connection_canceled"]
            = {"user:connection_canceled", QJsonArray{request}, {}, {}, "user:connection_canceled", request};
        // The event has no arguments and applies to all stored notifications, so two of different
        // types must both turn read.
        t["user:read_notification"]
            = {"user:read_notification", QJsonArray{},
               [](RealtimeFixture &) {
                   storeNotification(QStringLiteral("n-1"), NotificationType::system, peer);
                   storeNotification(QStringLiteral("n-2"), NotificationType::request, peer);
               },
               [](RealtimeFixture &) { QTRY_VERIFY(notificationRows().at(0).read && notificationRows().at(1).read); }};
        t["notification:deleted"]
            = {"notification:deleted", QJsonArray{QStringLiteral("n-1")},
               [](RealtimeFixture &) { storeNotification(QStringLiteral("n-1"), NotificationType::system, peer); },
               [](RealtimeFixture &) { QTRY_VERIFY(notificationRows().isEmpty()); }};
        // The server names the id "_id", and the row must carry it as its id. Type 2 reads back as
        // a match invitation.
        const QJsonObject notification{{"_id", "n-9"},
                                       {"user", me},
                                       {"type", 2},
                                       {"title", "You are invited"},
                                       {"thumb", QJsonValue::Null},
                                       {"sender", peer},
                                       {"path", "/match/m-1"},
                                       {"read", false},
                                       {"date", "2026-03-01T12:00:00.000Z"}};
        t["notification:standart_notification"]
            = {"notification:standart_notification", QJsonArray{notification}, {}, [](RealtimeFixture &) {
                   QTRY_COMPARE(notificationRows().size(), 1);
                   QCOMPARE(notificationRows().first().id, QStringLiteral("n-9"));
                   QCOMPARE(notificationRows().first().type, NotificationType::matchInvitation);
               }};
        const QJsonObject signal{{"from", peer}, {"sdp", "v=0"}};
        // Call signals are handed on unchanged under the same name and touch neither the store nor
        // the desktop. room_ice_candidate also carries the marker of pushMarker(), but this
        // payload has no "marker" key and so is counted as an ordinary event.
        for (const char *relay : {"new_call", "call_answered", "ice_candidate", "new_room_call", "room_call_answered",
                                  "room_ice_candidate"}) {
            t[relay] = {relay, QJsonArray{signal}, {}, {}, relay, signal};
        }
        return t;
    }();
    return table;
}

// The local events the fixture records for this class. A case that expects a local event needs its
// name in this list; otherwise everyEvent() would find none.
const QStringList localNames{"message",
                             "user:update_availability",
                             "match:player_left_match",
                             "match:invitation",
                             "user:new_request_connection",
                             "user:request_accepted",
                             "user:removed_partner",
                             "user:connection_rejected",
                             "user:connection_canceled",
                             "new_call",
                             "call_answered",
                             "ice_candidate",
                             "new_room_call",
                             "room_call_answered",
                             "room_ice_candidate"};

// The match page of the test: it watches one match and records being sent away.
class FakeMatchPage final : public OpenMatchPage
{
public:
    // std::nullopt stands for a page that shows no match.
    std::optional<QString> selected;
    bool shown = true;
    // A count and not a flag, so that leaving twice for one event would fail as well.
    int left = 0;
    std::optional<QString> selectedMatchId() const override { return selected; }
    bool isShown() const override { return shown; }
    void leaveRemovedMatch() override { ++left; }
};

} // namespace

class TestSocketListeners : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;

    // The marker event has been handled: events pushed before it have reached their listeners.
    void pushMarker()
    {
        // Counts the recorded candidates that have a "marker" key, so ordinary room_ice_candidate
        // events are left out.
        const auto markers = [this] {
            int n = 0;
            for (const LocalEvent &e : m_f.local(QStringLiteral("room_ice_candidate")))
                n += (e.data && e.data->contains(QStringLiteral("marker"))) ? 1 : 0;
            return n;
        };
        // Earlier markers may still be recorded, so the wait is for one more than before and not
        // for a fixed number.
        const int before = markers();
        m_f.backend.emitEvent(QStringLiteral("room_ice_candidate"), QJsonArray{QJsonObject{{"marker", true}}});
        QTRY_COMPARE(markers(), before + 1);
        // Having reached its listener does not mean that all an event started is finished, so the
        // remaining work gets time before the caller checks that something did not happen.
        m_f.settle();
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        m_f.startConnected();
        m_f.recordLocal(localNames);
    }

    // Puts back what the tests of this class change: the open room, the username, the registered
    // match page and the failing desktop. A test that stops halfway therefore does not spoil the
    // next one.
    void init()
    {
        m_f.service->setCurrentRoom(QString());
        m_f.service->setUsername(myName);
        serviceLocator().unregister<OpenMatchPage>();
        m_f.desktop->failing = false;
        m_f.clearStore();
        storeUser(me, myName);
        storeUser(peer, peerName);
        // The third user is the sender of n-3, the request notification that must survive when
        // peer's requests are cleared.
        storeUser(QStringLiteral("u-cid"), QStringLiteral("cid"));
    }

    void everyEvent_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto &[name, c] : cases())
            QTest::newRow(qPrintable(name)) << name;
    }

    void everyEvent()
    {
        QFETCH(QString, name);
        const EventCase &c = cases().at(name);
        // Rows are stored before the event is pushed, as the listener may run as soon as it
        // arrives.
        if (c.before)
            c.before(m_f);
        m_f.backend.emitEvent(c.event, c.args);
        if (c.after)
            c.after(m_f);
        // The lambda's checks return from the lambda alone, so a failure has to be picked up here.
        if (QTest::currentTestFailed())
            return;
        pushMarker();
        // Works on a copy without the marker just pushed. For new_call the record holds the call
        // and the marker; with the marker taken out one event is left, as expected.
        QList<LocalEvent> seen = m_f.localEvents;
        seen.removeIf([](const LocalEvent &e) {
            return e.name == QStringLiteral("room_ice_candidate") && e.data
                && e.data->contains(QStringLiteral("marker"));
        });
        if (c.localEvent.isEmpty()) {
            // Means something only after pushMarker(): without it an event could still be on its
            // way.
            QCOMPARE(seen.size(), 0);
        } else {
            QCOMPARE(seen.size(), 1);
            QCOMPARE(seen.first().name, c.localEvent);
            QCOMPARE(seen.first().data, c.localData);
        }
        // Polled, because a desktop call may come later than the local event. The whole list is
        // compared, so an extra or misplaced call fails too.
        QTRY_COMPARE(m_f.desktop->calls, c.desktop);
    }

    // Payloads a listener cannot read are logged and dropped; the client goes on with the next event.
    void unreadablePayloadIsDropped_data()
    {
        // Qt Test turns a plain string literal streamed into a row into a QString, so the rows
        // below can give event names without a wrapper.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonArray>("args");
        // clang-format off
        QTest::newRow("chat:message, a number") << "chat:message" << QJsonArray{42};
        // Right in shape but short of a field: an object is not enough, the creator must be there
        // as well.
        QTest::newRow("chat:message, no creator") << "chat:message" << QJsonArray{QJsonObject{{"id", "s-1"}, {"content", "x"}}};
        QTest::newRow("chat:sended_message, no message") << "chat:sended_message" << QJsonArray{QJsonObject{{"uid", "c-1"}}};
        // The date is text, as it should be, but does not parse, so the local message must not be
        // given the server's id either.
        QTest::newRow("chat:sended_message, bad date")
            << "chat:sended_message" << QJsonArray{QJsonObject{{"uid", "c-1"}, {"message", QJsonObject{{"id", "s"}, {"date", "soon"}}}}};
        QTest::newRow("chat:message_recipient_update, status 4")
            << "chat:message_recipient_update" << QJsonArray{QJsonObject{{"id", "s-1"}, {"status", 4}}};
        QTest::newRow("match:updated, text") << "match:updated" << QJsonArray{QStringLiteral("m-1")};
        QTest::newRow("match:new_player_to_match, no user")
            << "match:new_player_to_match" << QJsonArray{QJsonObject{{"match", "m-1"}}};
        QTest::newRow("match:invitation, no match") << "match:invitation" << QJsonArray{QJsonObject{{"name", "x"}}};
        QTest::newRow("match:match_ready, none") << "match:match_ready" << QJsonArray{};
        // This event takes the bare id, so an object that contains the id is refused, not
        // searched.
        QTest::newRow("match:cancelled, object") << "match:cancelled" << QJsonArray{QJsonObject{{"id", "m-1"}}};
        // A number is not turned into text to serve as an id.
        QTest::newRow("match:player_removed, number") << "match:player_removed" << QJsonArray{7};
        QTest::newRow("user:new_request_connection, list") << "user:new_request_connection" << QJsonArray{QJsonArray{1}};
        QTest::newRow("user:request_accepted, no request")
            << "user:request_accepted" << QJsonArray{QJsonObject{{"friendship", friendshipJson()}}};
        QTest::newRow("user:connection_rejected, text") << "user:connection_rejected" << QJsonArray{QStringLiteral("x")};
        QTest::newRow("user:connection_canceled, number") << "user:connection_canceled" << QJsonArray{3};
        QTest::newRow("notification:deleted, none") << "notification:deleted" << QJsonArray{};
        QTest::newRow("notification:standart_notification, bad type")
            << "notification:standart_notification" << QJsonArray{QJsonObject{{"_id", "n-1"}, {"type", 9}}};
        // Signals are passed on unread, but they still have to be objects.
        QTest::newRow("new_call, text") << "new_call" << QJsonArray{QStringLiteral("offer")};
        // clang-format on
    }

    void unreadablePayloadIsDropped()
    {
        QFETCH(QString, event);
        QFETCH(QJsonArray, args);
        // The match is there for the good event sent afterwards. The notification is a request
        // from peer, the very kind an accepted or rejected request would delete, so it shows that
        // the bad payload had no effect.
        storeMatch();
        storeNotification(QStringLiteral("n-1"), NotificationType::request, peer);
        // Set up before the event is pushed, so that the error cannot be logged unnoticed.
        LogCapture log;
        m_f.backend.emitEvent(event, args);
        // The logged text names the event, so an error about some other event would not pass.
        // Waiting for it also puts the next event after the drop.
        QTRY_COMPARE(log.count(AppLogger::Level::error, QStringLiteral("SocketsService: dropped \"") + event), 1);
        // The next event is handled as usual, and nothing stored was lost.
        m_f.backend.emitEvent(QStringLiteral("match:cancelled"), QJsonArray{matchId});
        QTRY_COMPARE(matchRow()->status, MatchStatus::cancelled);
        // Still the one notification stored above: none was deleted and none was added.
        QCOMPARE(notificationRows().size(), 1);
        QCOMPARE(messages().size(), 0);
        QVERIFY(m_f.connected());
    }

    // A hostile server's burst of notifications: what passes the listeners' bound is dropped
    // and counted in the log, and once the queue has drained the notifications are fetched
    // again; the client stays connected and goes on with the next event.
    void aNotificationBurstPastTheBoundIsDroppedCountedAndFetchedAgain()
    {
        ListenerQueueBounds tiny;
        // With room for 4 waiting events, a burst of 3000 is certain to be more than the queue may
        // hold.
        tiny.events = 4;
        setListenerQueueBounds(tiny);
        // The client is started anew after the bounds change, here and again at the end, so that
        // the connection works with the new values from its beginning.
        m_f.service->stop();
        m_f.startConnected();
        LogCapture log;
        // Taken after the restart, so that requests made earlier do not pass for the fetch that
        // must follow the burst.
        const qsizetype fetchesBefore = m_f.backend.requests(QStringLiteral("/notifications")).size();
        // All copies have the same id, so however many get through, the store must end with a
        // single row.
        const QJsonObject notification{{"_id", "n-burst"},
                                       {"user", me},
                                       {"type", 2},
                                       {"title", "You are invited"},
                                       {"thumb", QJsonValue::Null},
                                       {"sender", peer},
                                       {"path", "/match/m-1"},
                                       {"read", false},
                                       {"date", "2026-03-01T12:00:00.000Z"}};
        m_f.backend.emitRepeated(QStringLiteral("notification:standart_notification"), QJsonArray{notification}, 3000);
        // The events come a frame per turn of the loop, so the queue may drain and fill again
        // within the burst: one count per time it drained.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(AppLogger::Level::warning, QStringLiteral("SocketsService: dropped ")) >= 1,
                                 20000);
        // Each count must name the event it is about. as_const keeps the loop from detaching the
        // list of records.
        for (const AppLogger::Record &record : std::as_const(log.records))
            if (record.message.startsWith(QStringLiteral("SocketsService: dropped ")))
                QVERIFY2(record.message.contains(QStringLiteral("\"notification:standart_notification\"")),
                         qPrintable(record.message));
        // "dropping" is logged when the queue begins to refuse events and "dropped" when it has
        // drained and gives the count. At most one such spell can still be open, so after 3 counts
        // there may be 3 or 4 beginnings, not more.
        QVERIFY(log.count(AppLogger::Level::warning, QStringLiteral("SocketsService: dropping \""))
                <= log.count(AppLogger::Level::warning, QStringLiteral("SocketsService: dropped ")) + 1);
        QTRY_VERIFY(m_f.backend.requests(QStringLiteral("/notifications")).size() > fetchesBefore);
        QTRY_COMPARE(notificationRows().size(), 1);

        // The default bounds come back with a fresh connection, and the cancelled match then shows
        // that events are handled as before.
        setListenerQueueBounds(ListenerQueueBounds{});
        m_f.service->stop();
        m_f.startConnected();
        storeMatch();
        m_f.backend.emitEvent(QStringLiteral("match:cancelled"), QJsonArray{matchId});
        QTRY_COMPARE(matchRow()->status, MatchStatus::cancelled);
    }

    // A failing desktop notification changes nothing of what the event stores.
    void brokenDesktopNotificationsKeepStoreWrites()
    {
        // match:match_ready has to find a row that it can turn to running.
        storeMatch();
        m_f.desktop->failing = true;
        m_f.backend.emitEvent(QStringLiteral("chat:message"),
                              QJsonArray{chatMessageJson(QStringLiteral("s-30"), peer, QStringLiteral("hi"))});
        m_f.backend.emitEvent(QStringLiteral("match:match_ready"),
                              QJsonArray{QJsonObject{{"title", "Friday squad"}, {"match", matchId}}});
        // Both store changes must come through although the desktop call that goes with each of
        // them fails.
        QTRY_VERIFY(message(QStringLiteral("s-30")));
        QTRY_COMPARE(matchRow()->status, MatchStatus::running);
        // Both were tried, in either order: the message is shown only once it is stored.
        const auto tried = [this] {
            // Sorted because the order of the two calls is not fixed; "displayMatchReady" then
            // comes before "displayRoomMessage". A failing call is recorded too, so the list shows
            // the attempts.
            QStringList calls = m_f.desktop->calls;
            calls.sort();
            return calls;
        };
        QTRY_COMPARE(tried(), (QStringList{QStringLiteral("displayMatchReady"), QStringLiteral("displayRoomMessage")}));
        QVERIFY(m_f.connected());
    }

    // Who gets a desktop notification for an incoming chat message.
    void chatMessageNotification_data()
    {
        // Type 0 is a user chat, 1 a group chat and 2 a match chat. An empty openRoom means that
        // no conversation is open.
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("openRoom");
        QTest::addColumn<QStringList>("calls");
        const QStringList shown{QStringLiteral("displayRoomMessage")};
        const QStringList none;
        const QStringList cleared{QStringLiteral("deleteRoomMessages")};
        // clang-format off
        QTest::newRow("user chat") << myName << 0 << "hi" << peer << "" << shown;
        // The open conversation is on screen already, so nothing is shown; the next row has
        // another one open and is notified.
        QTest::newRow("user chat, that conversation open") << myName << 0 << "hi" << peer << chat << none;
        QTest::newRow("user chat, another conversation open") << myName << 0 << "hi" << peer << matchId << shown;
        QTest::newRow("my own message") << myName << 0 << "hi" << me << "" << cleared;
        // A match chat notifies for a mention alone, while a user chat needs none.
        QTest::newRow("match chat, no mention") << myName << 2 << "gg all" << peer << "" << none;
        QTest::newRow("match chat, mention after a space") << myName << 2 << "gg @ana now" << peer << "" << shown;
        QTest::newRow("match chat, mention at the end") << myName << 2 << "well played @ana" << peer << "" << shown;
        QTest::newRow("match chat, mention at the start") << myName << 2 << "@ana ready?" << peer << "" << shown;
        QTest::newRow("match chat, mention after a line break") << myName << 2 << "ok\n@ana" << peer << "" << shown;
        // White space of every script counts, on both sides.
        QTest::newRow("match chat, mention after a no-break space") << myName << 2 << "vamos\u00a0@ana" << peer << "" << shown;
        // The name has U+3000 on both sides; a pattern that knew just the ASCII space would miss
        // it.
        QTest::newRow("match chat, mention between ideographic spaces") << myName << 2 << "\u3000@ana\u3000\u3088\u308d" << peer << "" << shown;
        QTest::newRow("match chat, mention before a no-break space") << myName << 2 << "@ana\u00a0listo" << peer << "" << shown;
        // "@anabel" begins with "@ana", but a letter follows the name, so it is somebody else's.
        QTest::newRow("match chat, longer name") << myName << 2 << "hey @anabel" << peer << "" << none;
        // The sign must follow white space or start the text; here a letter stands before it, as
        // in a mail address.
        QTest::newRow("match chat, no space before") << myName << 2 << "mail@ana" << peer << "" << none;
        QTest::newRow("match chat, other case") << myName << 2 << "hey @Ana" << peer << "" << none;
        QTest::newRow("match chat, name with regex signs") << "a.n+a" << 2 << "hi @a.n+a" << peer << "" << shown;
        // Taken as a regular expression, a.n+a would match "axnna", with x for the dot and nn for
        // n+. Nothing may be shown, so the name has to be taken literally.
        QTest::newRow("match chat, regex signs not literal") << "a.n+a" << 2 << "hi @axnna" << peer << "" << none;
        // With an empty name the pattern comes down to a lone at sign between white space, which
        // this text contains.
        QTest::newRow("match chat, empty name, lone at sign") << "" << 2 << "look @ here" << peer << "" << shown;
        QTest::newRow("match chat, mention, conversation open") << myName << 2 << "gg @ana" << peer << chat << none;
        // Even a mention does not notify in a group chat.
        QTest::newRow("group chat, mention") << myName << 1 << "@ana" << peer << "" << none;
        QTest::newRow("group chat") << myName << 1 << "hi" << peer << "" << none;
        // clang-format on
    }

    void chatMessageNotification()
    {
        QFETCH(QString, username);
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, creator);
        QFETCH(QString, openRoom);
        QFETCH(QStringList, calls);
        // Set before the event is pushed, since the mention is looked for under the name the
        // service has at that moment.
        m_f.service->setUsername(username);
        m_f.service->setCurrentRoom(openRoom);
        m_f.backend.emitEvent(QStringLiteral("chat:message"),
                              QJsonArray{chatMessageJson(QStringLiteral("s-20"), creator, content, type)});
        // Stored in every case, notified or not.
        QTRY_VERIFY(message(QStringLiteral("s-20")));
        // Rows that expect no call need this: only after the marker does an empty list show that
        // none was made.
        pushMarker();
        QCOMPARE(m_f.desktop->calls, calls);
        if (calls == QStringList{QStringLiteral("deleteRoomMessages")})
            QCOMPARE(m_f.desktop->deletedRooms, QStringList{chat});
        if (calls == QStringList{QStringLiteral("displayRoomMessage")}) {
            QCOMPARE(m_f.desktop->roomMessages.size(), 1);
            // The call must be about this very message, so its content is compared too.
            QCOMPARE(m_f.desktop->roomMessages.first().content, content);
        }
    }

    // A match page under a pushed page keeps its room, but its chat's mentions are told again.
    void aCoveredMatchPageHoldsNoNoticeBack_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("calls");
        const QStringList shown{QStringLiteral("displayRoomMessage")};
        // clang-format off
        QTest::newRow("its page shown")                   << chat     << true  << QStringList();
        // The room is the same and still open, but another page lies over it, so the mention would
        // go unseen.
        QTest::newRow("its page covered")                 << chat     << false << shown;
        // The room open is not the page's match (a chat opened over another match page).
        QTest::newRow("another match's page covered")     << matchId  << false << QStringList();
        // clang-format on
    }

    void aCoveredMatchPageHoldsNoNoticeBack()
    {
        QFETCH(QString, selected);
        QFETCH(bool, shown);
        QFETCH(QStringList, calls);
        // Registered with the service locator below and removed again by the next init(), so no
        // page outlives its row.
        auto page = std::make_shared<FakeMatchPage>();
        page->selected = selected;
        page->shown = shown;
        serviceLocator().registerSingleton<OpenMatchPage>(page);
        m_f.service->setCurrentRoom(chat);
        // A match message that mentions the user would be shown if the room were closed, so the
        // outcome depends on the page alone.
        m_f.backend.emitEvent(QStringLiteral("chat:message"),
                              QJsonArray{chatMessageJson(QStringLiteral("s-21"), peer, QStringLiteral("gg @ana"), 2)});
        QTRY_VERIFY(message(QStringLiteral("s-21")));
        pushMarker();
        QCOMPARE(m_f.desktop->calls, calls);
        // The room stays joined all along.
        QCOMPARE(m_f.service->currentRoom(), chat);
    }

    void mentionPatternEscapes()
    {
        // Put in unescaped, the open bracket would start a group that is not closed, and the
        // expression would be invalid.
        QVERIFY(mentionPattern(QStringLiteral("a(b")).isValid());
        QVERIFY(mentionPattern(QStringLiteral("a(b")).match(QStringLiteral("x @a(b")).hasMatch());
    }

    // The open match page is left only when it shows the match the user was removed from.
    void playerRemovedLeavesTheOpenMatch_data()
    {
        QTest::addColumn<bool>("pageOpen");
        QTest::addColumn<QString>("selected");
        // How many times the page must have been told to leave.
        QTest::addColumn<int>("left");
        QTest::newRow("that match on screen") << true << matchId << 1;
        // clang-format off
        QTest::newRow("another match on screen") << true << "m-2" << 0;
        QTest::newRow("a page without a match") << true << "" << 0;
        // The page exists but is not registered, so the listener finds none and has to manage
        // without it.
        QTest::newRow("no match page") << false << "" << 0;
        // clang-format on
    }

    void playerRemovedLeavesTheOpenMatch()
    {
        QFETCH(bool, pageOpen);
        QFETCH(QString, selected);
        QFETCH(int, left);
        // Created in every row, registered or not, so that its count can be read at the end.
        auto page = std::make_shared<FakeMatchPage>();
        // An empty column leaves selected at std::nullopt, which is not the same as a page with an
        // empty match id.
        if (!selected.isEmpty())
            page->selected = selected;
        if (pageOpen)
            serviceLocator().registerSingleton<OpenMatchPage>(page);
        storeMatch();
        // A second match that must survive, which shows that the removal goes by id.
        storeMatch(QStringLiteral("m-2"));
        m_f.backend.emitEvent(QStringLiteral("match:player_removed"), QJsonArray{matchId});
        QTRY_VERIFY(!matchRow());
        // The row may be gone before the page is told to leave, so the count is read after the
        // marker.
        pushMarker();
        QCOMPARE(page->left, left);
        QVERIFY(matchRow(QStringLiteral("m-2")));
    }
};

// As in the command tests, a QCoreApplication is enough; desktop calls are recorded by the
// fixture.
QTEST_GUILESS_MAIN(TestSocketListeners)
#include "test_socket_listeners.moc"
