/*
 * Drives a scripted room through its asynchronous calls and checks its state, its events and the
 * calls its factory recorded. Each test starts from a fresh joined room, whose listener appends to
 * a shared event list. Calls pass through a helper that waits for the answer and turns it into
 * text, empty on success, so state can be read straight after it. Events may come later than the
 * answer and are therefore polled for.
 */
#include "testing/room/scripted_room_client.h"
#include "testing/room/scripted_room_client_factory.h"

#include <QTest>

// The scripted room's calls while joined: the local participant follows its switches as a
// real room reports them, device choices become the room's selection only when they succeed,
// and a remote publication's subscription follows what the server allows.
class TestScriptedRoomClient : public QObject
{
    Q_OBJECT

    struct Joined {
        // Failures are scripted on the factory and recorded calls are read from it, so it is kept
        // beside the room it made.
        ScriptedRoomClientFactory factory;
        std::shared_ptr<ScriptedRoomClient> room;
        std::shared_ptr<RoomEventListener> listener;
        QList<RoomEvent> events;
    };

    // Turns a call with a callback into a plain result: empty for success, otherwise the room's
    // error or one of two texts of its own. Since those texts are not empty either, a comparison
    // with QString() also fails on a missing or too early answer.
    static QString run(const std::function<void(RoomDone)> &call)
    {
        bool answered = false;
        QString error;
        call([&](const QString &text) {
            answered = true;
            error = text;
        });
        // Checked before the event loop runs: an answer already here came from inside the call,
        // which counts as a failure even when its error is empty.
        if (answered)
            return QStringLiteral("answered inside the call");
        if (!QTest::qWaitFor([&] { return answered; }))
            return QStringLiteral("no answer");
        return error;
    }

    // Joined with a microphone and no camera.
    static std::unique_ptr<Joined> join()
    {
        auto joined = std::make_unique<Joined>();
        QString error;
        const std::shared_ptr<RoomClient> made = joined->factory.createRoom(RoomSettings{}, &error);
        // The cast is unchecked and relies on this factory making only scripted rooms; the tests
        // need the concrete type for join, sendBands and visualizerCount.
        joined->room = std::static_pointer_cast<ScriptedRoomClient>(made);
        joined->listener = made->createListener();
        // The handler keeps this address. It stays valid when the unique_ptr is returned, because
        // only the pointer moves and not the Joined it owns.
        Joined *self = joined.get();
        // Set before connecting, so that events raised by the join itself can be recorded too.
        joined->listener->setHandler([self](const RoomEvent &event) { self->events.append(event); });
        const std::shared_ptr<LocalTrack> microphone = joined->factory.createMicrophoneTrack({}, &error);
        RoomConnectOptions options{QStringLiteral("ws://media"), QStringLiteral("token"), microphone, {}, false};
        // A failed connect only warns here; the room is still returned, and the test's own checks
        // have to notice it.
        const QString connected = run([&](RoomDone done) { made->connect(options, done); });
        if (!connected.isEmpty())
            qWarning() << connected;
        return joined;
    }

    // Gives the first publication from that source. Nothing is returned both when there is no
    // local participant and when it has no such publication.
    static std::optional<TrackPublication> localOf(const ScriptedRoomClient &room, TrackSource source)
    {
        const std::optional<RoomParticipant> local = room.localParticipant();
        if (!local)
            return std::nullopt;
        for (const TrackPublication &publication : local->publications) {
            if (publication.source == source)
                return publication;
        }
        return std::nullopt;
    }

private slots:
    void theLocalSwitchesChangeItsPublications()
    {
        const auto joined = join();
        ScriptedRoomClient &room = *joined->room;
        QVERIFY(room.localParticipant());
        QVERIFY(localOf(room, TrackSource::microphone));
        QVERIFY(!localOf(room, TrackSource::camera));

        QCOMPARE(run([&](RoomDone done) { room.setMicrophoneEnabled(false, done); }), QString());
        // Switching the microphone off keeps its publication and only mutes it, unlike the screen
        // share below, whose publication goes away.
        QVERIFY(localOf(room, TrackSource::microphone)->muted);
        // The list may still be empty at this point, and last() must not be called on an empty
        // list.
        QTRY_VERIFY(!joined->events.isEmpty() && joined->events.last().kind == RoomEvent::Kind::trackMuted);
        QCOMPARE(joined->events.last().identity, room.localParticipant()->identity);

        // A camera switched on without a track publishes one.
        QCOMPARE(run([&](RoomDone done) { room.setCameraEnabled(true, done); }), QString());
        QVERIFY(localOf(room, TrackSource::camera));
        QVERIFY(!localOf(room, TrackSource::camera)->muted);
        QTRY_COMPARE(joined->events.last().kind, RoomEvent::Kind::localTrackPublished);

        ScreenShareTrackOptions screen;
        screen.sourceId = QStringLiteral("window-1");
        QCOMPARE(run([&](RoomDone done) { room.publishScreenShare(screen, done); }), QString());
        QVERIFY(localOf(room, TrackSource::screenShare));
        // The test sets only the source id, so the size, frame rate and encoding expected here are
        // those used when the caller names none.
        QVERIFY(joined->factory.calls().contains(
            QStringLiteral("publish screen share window-1 1920x1080 fps=15 encoding=15/2500000")));
        QCOMPARE(run([&](RoomDone done) { room.setScreenShareEnabled(false, {}, done); }), QString());
        QVERIFY(!localOf(room, TrackSource::screenShare));
        QTRY_COMPARE(joined->events.last().kind, RoomEvent::Kind::localTrackUnpublished);

        QCOMPARE(run([&](RoomDone done) { room.restartCamera(false, done); }), QString());
        // The false passed to restartCamera is recorded as back.
        QCOMPARE(joined->factory.calls().last(), QStringLiteral("restart camera back"));
    }

    void aFailedCallChangesNothing_data()
    {
        // The step travels as an int, which needs no metatype declaration for the enum, and is
        // cast back before failAt.
        QTest::addColumn<int>("step");
        // clang-format off
        QTest::newRow("microphone") << int(ScriptedStep::setMicrophone);
        QTest::newRow("screen share") << int(ScriptedStep::publishScreenShare);
        QTest::newRow("device") << int(ScriptedStep::switchDevice);
        // clang-format on
    }

    // Each row fails one step and runs all three calls, so the other two also show that the
    // failure does not spread. In the device row, muting and sharing succeed while the switch
    // answers with the scripted failure, leaving the selected input empty.
    void aFailedCallChangesNothing()
    {
        QFETCH(int, step);
        const auto joined = join();
        ScriptedRoomClient &room = *joined->room;
        joined->factory.failAt(ScriptedStep(step), QStringLiteral("scripted failure"));
        const std::optional<RoomParticipant> before = room.localParticipant();
        QCOMPARE(run([&](RoomDone done) { room.setMicrophoneEnabled(false, done); }),
                 step == int(ScriptedStep::setMicrophone) ? QStringLiteral("scripted failure") : QString());
        ScreenShareTrackOptions screen;
        screen.sourceId = QStringLiteral("screen:one");
        QCOMPARE(run([&](RoomDone done) { room.publishScreenShare(screen, done); }),
                 step == int(ScriptedStep::publishScreenShare) ? QStringLiteral("scripted failure") : QString());
        QCOMPARE(run([&](RoomDone done) { room.switchAudioInput(QStringLiteral("mic-2"), done); }),
                 step == int(ScriptedStep::switchDevice) ? QStringLiteral("scripted failure") : QString());
        QCOMPARE(room.selectedAudioInput(),
                 step == int(ScriptedStep::switchDevice) ? QString() : QStringLiteral("mic-2"));
        // Muted in the screen share and device rows; in the microphone row the failed call leaves
        // it unmuted.
        QCOMPARE(localOf(room, TrackSource::microphone)->muted, step != int(ScriptedStep::setMicrophone));
        QCOMPARE(localOf(room, TrackSource::screenShare).has_value(), step != int(ScriptedStep::publishScreenShare));
        QVERIFY(before);
    }

    void subscriptionsFollowWhatTheServerAllows()
    {
        const auto joined = join();
        ScriptedRoomClient &room = *joined->room;
        RoomParticipant bruno;
        bruno.identity = QStringLiteral("bruno");
        // The last two flags are true for the audio and false for the video, which is the track
        // the server does not allow.
        bruno.publications = {
            {QStringLiteral("TR_b_audio"), {}, TrackKind::audio, TrackSource::microphone, false, true, true},
            {QStringLiteral("TR_b_video"), {}, TrackKind::video, TrackSource::camera, false, false, false},
        };
        room.join(bruno);
        QCOMPARE(run([&](RoomDone done) { room.setSubscribed(QStringLiteral("bruno"), "TR_b_audio", false, done); }),
                 QString());
        // The call still succeeds: a subscription that is not allowed shows in the publication's
        // state, not as an error.
        QCOMPARE(run([&](RoomDone done) { room.setSubscribed(QStringLiteral("bruno"), "TR_b_video", true, done); }),
                 QString());
        const RoomParticipant shown = room.remoteParticipants().first();
        QVERIFY(!shown.publications[0].subscribed);
        // Not allowed: asking does not bring the track.
        QVERIFY(!shown.publications[1].subscribed);
        // A preferred quality is accepted and recorded even though the video is not subscribed.
        QCOMPARE(run([&](RoomDone done) {
                     room.setPreferredQuality(QStringLiteral("bruno"), "TR_b_video", VideoQuality::medium, done);
                 }),
                 QString());
        QCOMPARE(joined->factory.calls().last(), QStringLiteral("preferred quality bruno TR_b_video medium"));
    }

    void bandsReachOnlyLiveVisualizersOfTheirTrack()
    {
        const auto joined = join();
        ScriptedRoomClient &room = *joined->room;
        // The callback holds references to these two, so they are declared before the visualizer
        // and outlive it.
        QList<float> heard;
        int calls = 0;
        auto visualizer = room.createAudioVisualizer(QStringLiteral("TR_x"), 5, [&](const QList<float> &bands) {
            heard = bands;
            ++calls;
        });
        QCOMPARE(joined->factory.calls().last(), QStringLiteral("visualizer TR_x bands=5"));
        // Bands for another track must not count. Were they delivered, the final count would be 2
        // instead of 1.
        room.sendBands(QStringLiteral("TR_other"), {1, 1, 1, 1, 1});
        room.sendBands(QStringLiteral("TR_x"), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
        QTRY_COMPARE(calls, 1);
        QCOMPARE(heard.size(), 5);
        QCOMPARE(room.visualizerCount(), 1);
        // Dropping the handle is what ends delivery; the room then no longer counts the
        // visualizer.
        visualizer.reset();
        QCOMPARE(room.visualizerCount(), 0);
        room.sendBands(QStringLiteral("TR_x"), {1, 1, 1, 1, 1});
        // A while for a call that should never come.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
    }
};

// Creates the application object whose event loop the waiting helper and the QTRY checks run.
QTEST_MAIN(TestScriptedRoomClient)
#include "test_scripted_room_client.moc"
