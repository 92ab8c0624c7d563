/*
 * Drives a LiveRoomCard through Qt Test with a scripted room world and a scripted token request,
 * and checks when the card is offered and what pressing its button does. A press asks TokenScript
 * for a token, the answer leads to a pushed page and a room connection, and the room's state in
 * turn decides whether the card stays visible. The tests declare the world and the token script
 * before the card, so both outlive it. Results that arrive through coroutines or events are polled
 * with the QTRY macros, while the effects of a press that must be immediate are checked directly.
 */
#include "components/layout/info_row_card.h"
#include "platform/error_reporter.h"
#include "screens/room/live_room_card.h"
#include "screens/room_kit.h"
#include "support/manual_gate.h"
#include "support/recording_reporter.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The member stands in both the joined and the invited list, while "invited" stands only in the
// latter. That separates someone who has accepted from someone who has merely been asked: the
// first is offered the room, the second is not.
MatchData matchOf(MatchStatus status)
{
    MatchData match;
    match.id = QStringLiteral("match-1");
    match.user = QStringLiteral("owner");
    match.joined = {QStringLiteral("member")};
    match.inviteds = {QStringLiteral("member"), QStringLiteral("invited")};
    match.status = status;
    return match;
}

// The token request as the test answers it: held until the gate opens, then the token or a
// failure.
struct TokenScript {
    // Filled before the gate is awaited, so a request that is still held already counts.
    QList<JoinLiveRoomRequest> requests;
    std::shared_ptr<ManualGate> gate;
    QString token = QStringLiteral("room-token");
    bool fail = false;

    // The returned callable keeps a pointer to this script, so the script must stay in place and
    // outlive the card that holds the callable. Because the fields are read through that pointer
    // at call time, a test can change them between two presses.
    std::function<QCoro::Task<QString>(JoinLiveRoomRequest)> request()
    {
        return [this](JoinLiveRoomRequest request) -> QCoro::Task<QString> {
            requests.append(request);
            // Without a gate the request is answered without suspending here.
            if (gate) {
                ManualGateAwaiter waiting{gate};
                co_await waiting;
            }
            // Read after the wait, so the outcome is settled when the gate opens and not when the
            // request arrives.
            if (fail)
                throw std::runtime_error("HTTP 409 MATCH_NOT_RUNNING");
            co_return token;
        };
    }
};

} // namespace

// Lets the test table store a MatchStatus in a column and QFETCH read it back.
Q_DECLARE_METATYPE(MatchStatus)

class TestLiveRoomCard : public QObject
{
    Q_OBJECT

    struct Shown {
        // Owns the card through Qt's parent link, so the card pointer below must not be deleted
        // separately.
        QWidget parent;
        LiveRoomCard *card = nullptr;
        QStringList pushed;
    };

    // Builds the card inside a parent that counts as shown, because isVisible() is true only when
    // the ancestors are visible too. Without a token script the request callable stays empty,
    // which suits tests that do not press the button.
    std::unique_ptr<Shown> show(roomkit::RoomWorld &world, const MatchData &match, const QString &userId,
                                TokenScript *tokens = nullptr)
    {
        auto shown = std::make_unique<Shown>();
        LiveRoomCard::Parts parts;
        parts.liveKit = world.liveKit;
        if (tokens)
            parts.requestToken = tokens->request();
        parts.serverUrl = QStringLiteral("ws://media.example:7880");
        // The push callback holds this raw pointer. It stays valid when the unique_ptr is
        // returned, since moving the pointer does not move the heap object.
        Shown *target = shown.get();
        parts.push = [target](const QString &location) { target->pushed << location; };
        shown->card = new LiveRoomCard(match, userId, std::move(parts), &shown->parent);
        // Gives the widget its visible state without putting a window on the display; it has to be
        // set before show().
        shown->parent.setAttribute(Qt::WA_DontShowOnScreen);
        shown->parent.resize(700, 80);
        shown->parent.show();
        return shown;
    }

private slots:
    void initTestCase() { roomkit::setUpApplication(); }

    void offeredToOwnersAndMembersOfARunningMatchWithoutARoom_data()
    {
        QTest::addColumn<MatchStatus>("status");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("roomHeld");
        QTest::addColumn<bool>("shown");
        const QList<QPair<MatchStatus, const char *>> statuses{{MatchStatus::waiting, "waiting"},
                                                               {MatchStatus::running, "running"},
                                                               {MatchStatus::finished, "finished"},
                                                               {MatchStatus::cancelled, "cancelled"}};
        for (const auto &[status, statusName] : statuses) {
            for (const char *user : {"owner", "member", "invited"}) {
                for (const bool held : {false, true}) {
                    // Four statuses, three users and two room states give 24 rows, of which two
                    // expect the card: running with no room held, for the owner and for the
                    // member. For example, running, member, room held gives false because of the
                    // last condition.
                    const bool shown = status == MatchStatus::running && QByteArray(user) != "invited" && !held;
                    QTest::addRow("%s, %s, %s", statusName, user, held ? "room held" : "no room")
                        << status << QString::fromLatin1(user) << held << shown;
                }
            }
        }
    }

    void offeredToOwnersAndMembersOfARunningMatchWithoutARoom()
    {
        QFETCH(MatchStatus, status);
        QFETCH(QString, user);
        QFETCH(bool, roomHeld);
        QFETCH(bool, shown);
        roomkit::RoomWorld world;
        // The room is joined before the card is built, so this covers a card that starts out with
        // a room already held.
        if (roomHeld)
            QVERIFY(world.join());
        const auto card = show(world, matchOf(status), user);
        QCOMPARE(card->card->isVisible(), shown);
        if (shown) {
            QCOMPARE(card->card->card()->title(), QStringLiteral("Live Match Room"));
            QCOMPARE(card->card->card()->status(), QStringLiteral("Voice and video room is active for this match."));
            QCOMPARE(card->card->joinButton()->accessibleName(), QStringLiteral("Join Room"));
        }
    }

    // The card follows the match and the room: a match turning running shows it, a join hides
    // it, leaving shows it again.
    void followsTheMatchAndTheRoom()
    {
        roomkit::RoomWorld world;
        TokenScript tokens;
        const auto card = show(world, matchOf(MatchStatus::waiting), QStringLiteral("member"), &tokens);
        QVERIFY(!card->card->isVisible());
        card->card->setMatch(matchOf(MatchStatus::running));
        QVERIFY(card->card->isVisible());
        QTest::mouseClick(card->card->joinButton(), Qt::LeftButton);
        // The page is pushed after the token arrives through a coroutine, so it is polled for.
        QTRY_COMPARE(card->pushed, QStringList{QStringLiteral("/room")});
        QCOMPARE(tokens.requests.size(), 1);
        QCOMPARE(tokens.requests[0].toJson(), (QJsonObject{{"match", "match-1"}, {"audio", true}, {"video", true}}));
        QTRY_VERIFY(!card->card->isVisible());
        QTRY_COMPARE(world.liveKit->state().status, LiveKitStatus::connected);
        // Shows that the server address given to the card and the token from the script both reach
        // the room client.
        QVERIFY(world.called(QStringLiteral("prepare ws://media.example:7880 room-token")));
        world.liveKit->add(LiveKitDisconnectEvent{});
        QTRY_VERIFY(card->card->isVisible());
    }

    // A second press while the token request runs does nothing: one request, one room page.
    void aSecondPressWhileJoiningDoesNothing()
    {
        roomkit::RoomWorld world;
        TokenScript tokens;
        tokens.gate = std::make_shared<ManualGate>();
        const auto card = show(world, matchOf(MatchStatus::running), QStringLiteral("owner"), &tokens);
        QTest::mouseClick(card->card->joinButton(), Qt::LeftButton);
        // Checked without polling: the card must be busy as soon as the click returns, or a quick
        // second click could get through.
        QVERIFY(card->card->busy());
        QVERIFY(card->card->joinButton()->text().isEmpty());
        QTest::mouseClick(card->card->joinButton(), Qt::LeftButton);
        // Space activates a focused button, so the keyboard route is tried as well as the mouse.
        card->card->joinButton()->setFocus();
        QTest::keyClick(card->card->joinButton(), Qt::Key_Space);
        QCOMPARE(tokens.requests.size(), 1);
        tokens.gate->release();
        QTRY_COMPARE(card->pushed.size(), 1);
        // A while for a second push that should never come.
        QTest::qWait(20);
        QCOMPARE(card->pushed.size(), 1);
        QCOMPARE(world.factory->rooms().size(), size_t(1));
    }

    // A refused token is logged and reported at the join; no event, no page, and the button
    // works again.
    void aFailedTokenRequestEndsAtTheJoin()
    {
        auto reports = std::make_shared<UncaughtReporter>();
        setErrorReporter(reports);
        roomkit::RoomWorld world;
        TokenScript tokens;
        tokens.fail = true;
        const auto card = show(world, matchOf(MatchStatus::running), QStringLiteral("owner"), &tokens);
        // Attached before the click so that a signal sent during the click is caught too.
        QSignalSpy finished(card->card, &LiveRoomCard::joinFinished);
        QTest::mouseClick(card->card->joinButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(card->pushed.isEmpty());
        // The status is still the initial one, which shows that the failure came before the room
        // was touched.
        QCOMPARE(world.liveKit->state().status, LiveKitStatus::initial);
        QVERIFY(world.factory->rooms().empty());
        QCOMPARE(reports->contexts.size(), 1);
        QVERIFY2(world.errors.join(u'\n').contains(QLatin1String("LiveRoomCard: joining the room failed: ")),
                 qPrintable(world.errors.join(u'\n')));
        QVERIFY(!card->card->busy());
        QCOMPARE(card->card->joinButton()->text(), QStringLiteral("Join Room"));
        // The same card and script are used again; only the answer changes, so the second press
        // proves that the failure left the card usable.
        tokens.fail = false;
        QTest::mouseClick(card->card->joinButton(), Qt::LeftButton);
        QTRY_COMPARE(card->pushed.size(), 1);
        // Detaches this test's reporter so that later tests do not report into it.
        setErrorReporter(nullptr);
    }

    // A join the room could not complete is offered again once the error path has left it.
    void aFailedJoinIsOfferedAgainAfterItsDisconnect()
    {
        roomkit::RoomWorld world;
        // Here the token succeeds and the failure comes at the connect step, so the room ends in
        // the error status instead of staying at the initial one.
        world.factory->failAt(ScriptedStep::connect, QStringLiteral("no media server"));
        TokenScript tokens;
        const auto card = show(world, matchOf(MatchStatus::running), QStringLiteral("member"), &tokens);
        QTest::mouseClick(card->card->joinButton(), Qt::LeftButton);
        QTRY_COMPARE(world.liveKit->state().status, LiveKitStatus::error);
        // The test sends the disconnect itself, and visibility is checked only once the status has
        // moved from error to disconnected.
        world.liveKit->add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(world.liveKit->state().status, LiveKitStatus::disconnected);
        QVERIFY(card->card->isVisible());
    }

    // A card that has left the screen while its request ran opens nothing.
    void aCardGoneFromTheScreenOpensNothing()
    {
        roomkit::RoomWorld world;
        TokenScript tokens;
        tokens.gate = std::make_shared<ManualGate>();
        const auto card = show(world, matchOf(MatchStatus::running), QStringLiteral("owner"), &tokens);
        QTest::mouseClick(card->card->joinButton(), Qt::LeftButton);
        // Hiding the parent makes the card invisible but does not destroy it, so the resumed
        // request still finds a live card. It must happen before the gate is released, while the
        // request is held.
        card->parent.hide();
        tokens.gate->release();
        // A while for a push that should never come.
        QTest::qWait(20);
        QVERIFY(card->pushed.isEmpty());
        QVERIFY(world.factory->rooms().empty());
    }
};

// Supplies main() for this class. The moc include after it is needed because a Q_OBJECT class
// defined in a .cpp file has its meta-object code compiled in through that include.
QTEST_MAIN(TestLiveRoomCard)
#include "test_live_room_card.moc"
