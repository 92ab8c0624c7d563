/*
 * Exercises joining and leaving a room, with the media devices, the room client and its tracks all
 * scripted. RoomFixture wires the blocs together and records log lines; the scripted factory
 * records calls and can fail or hold a chosen step. A join makes and starts the tracks, makes the
 * room, prepares the connection and connects, and the tests break or interrupt it at those points.
 * They then check the state, the number of tracks still capturing and the log. Preferences have to
 * be stored before the blocs exist, and a test with devices switched on waits for the media
 * settings before it joins.
 */
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_preference_keys.h"
#include "blocs/room/media_settings_bloc.h"
#include "platform/app_log.h"
#include "room/media_devices.h"
#include "testing/room/scripted_local_track.h"
#include "testing/room/scripted_media_devices.h"
#include "testing/room/scripted_room_client.h"
#include "testing/room/scripted_room_client_factory.h"
#include "support/fake_bloc_clock.h"
#include "support/memory_preferences_store.h"

#include <QTest>

// Needed for the ScriptedStep columns in the data tables. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ScriptedStep)

namespace {

// Address first, then token; both turn up again in the recorded "prepare" call.
const LiveRoomJoinOptions join{QStringLiteral("ws://127.0.0.1:7880"), QStringLiteral("room-token")};

// The join's world: the scripted room, the preferences and the media settings over the
// scripted devices, and the log.
struct RoomFixture {
    // One store for both blocs, so the media settings and the room read the same switches.
    std::shared_ptr<MemoryPreferencesStore> preferences = std::make_shared<MemoryPreferencesStore>();
    // Not owned: the factory is handed to the room bloc, so this pointer must not be used once
    // room has been reset.
    ScriptedRoomClientFactory *factory = nullptr;
    std::shared_ptr<MediaSettingsBloc> media;
    std::unique_ptr<LiveKitBloc> room;
    std::shared_ptr<FakeBlocClock> clock = std::make_shared<FakeBlocClock>();
    // The lines logged at error level; they are in lines as well.
    QStringList errors;
    QStringList lines;
    int observer = 0;

    // With both arguments false nothing is written, so the tests with the switches off cover
    // missing preferences and not stored false values. Otherwise the switches and the device ids
    // go in before either bloc is made.
    explicit RoomFixture(bool videoOn = false, bool audioOn = false)
    {
        if (videoOn || audioOn) {
            preferences->writeBool(QLatin1String(mediakeys::enableVideo), videoOn);
            preferences->writeBool(QLatin1String(mediakeys::enableAudio), audioOn);
            // The ids ending in 2 let a test see that the stored choice was used and not just some
            // device.
            preferences->writeString(QLatin1String(mediakeys::videoDeviceId), QStringLiteral("scripted-camera-2"));
            preferences->writeString(QLatin1String(mediakeys::audioDeviceId), QStringLiteral("scripted-microphone-2"));
        }
        media = std::make_shared<MediaSettingsBloc>(
            [] { return std::make_shared<MediaDevices>([] { return std::make_unique<ScriptedMediaDevices>(); }); },
            preferences);
        auto clients = std::make_unique<ScriptedRoomClientFactory>();
        factory = clients.get();
        // A lambda holding a unique_ptr could not be copied, so the pointer sits inside a shared
        // one. The factory can be taken out only once; a second call would return null.
        auto holder = std::make_shared<std::unique_ptr<RoomClientFactory>>(std::move(clients));
        room = std::make_unique<LiveKitBloc>([this] { return media; }, [holder] { return std::move(*holder); },
                                             preferences);
        // Set before any event is added, so no event runs on another clock.
        room->setClock(clock);
        room->roomClients();
        // Added last, so lines logged while the blocs are being made are not recorded. The
        // callback captures this, so the fixture must stay where it was built.
        observer = appLog().addObserver([this](const AppLogger::Record &record) {
            lines << record.message;
            if (record.level == AppLogger::Level::error)
                errors << record.message;
        });
    }
    // The log outlives the fixture, so the observer has to go. This body runs before the members
    // are destroyed, so what the blocs log on their way out no longer reaches the string lists.
    ~RoomFixture() { appLog().removeObserver(observer); }

    LiveKitStatus status() const { return room->state().status; }
    // Null as long as no room has been made, as after a failed createRoom.
    std::shared_ptr<ScriptedRoomClient> lastRoom() const { return factory->lastRoom(); }
    bool called(const QString &start) const
    {
        for (const QString &call : factory->calls()) {
            if (call.startsWith(start))
                return true;
        }
        return false;
    }
    // Counts by the same prefix rule over the whole life of the factory, so a test with several
    // joins takes a count beforehand and compares against it.
    int callCount(const QString &start) const
    {
        int count = 0;
        for (const QString &call : factory->calls())
            count += call.startsWith(start) ? 1 : 0;
        return count;
    }
};

} // namespace

// There is no shared setup: each test makes its own RoomFixture, so scripted failures and held
// steps do not carry over to the next.
class TestLiveKitBloc : public QObject
{
    Q_OBJECT

private slots:
    // No preferences stored: both switches count as off, nothing is captured, and the room
    // shows the local tile alone.
    void joiningWithTheSwitchesOffHandsOverNoTracks()
    {
        RoomFixture fixture;
        fixture.room->add(LiveKitConnectEvent{join});
        // Checked without waiting: the status turns to connecting while add is still running.
        QCOMPARE(fixture.status(), LiveKitStatus::connecting);
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        QVERIFY(fixture.factory->tracks().empty());
        // contains on the list compares whole entries, so the microphone, camera and screen parts
        // are checked as well.
        QVERIFY(fixture.factory->calls().contains(
            QStringLiteral("connect ws://127.0.0.1:7880 microphone=none camera=none screen=off")));
        QVERIFY(fixture.factory->calls().contains(QStringLiteral("prepare ws://127.0.0.1:7880 room-token")));
        const LiveKitState &state = fixture.room->state();
        QVERIFY(!state.localAudioTrack);
        QVERIFY(!state.localVideoTrack);
        QVERIFY(state.isRoomActive());
        // The tile may arrive after the status has turned to connected, hence a wait of its own.
        QTRY_COMPARE(state.participantTracks.size(), 1);
        QVERIFY(state.participantTracks[0].participant.isLocal);
        QCOMPARE(state.participantTracks[0].type, ParticipantTrackType::kUserMedia);
        QVERIFY2(fixture.errors.isEmpty(), qPrintable(fixture.errors.join(u'\n')));
    }

    // Both switches on: the chosen devices are captured with the processing asked for, the
    // room is made with its settings, and the two tracks are published and held.
    void joiningWithTheSwitchesOnHandsOverTheCaptureAndRoomSettings()
    {
        RoomFixture fixture(true, true);
        // The device ids expected below come from the media settings, which may find their devices
        // only after construction, so the join must not start earlier.
        QTRY_VERIFY(fixture.media->state().videoDevice.has_value());
        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);

        // Built field by field so that each processing switch is pinned. Comparing with an
        // optional also fails when no microphone was asked for at all.
        AudioCaptureOptions microphone;
        microphone.deviceId = QStringLiteral("scripted-microphone-2");
        microphone.echoCancellation = true;
        microphone.noiseSuppression = true;
        microphone.autoGainControl = true;
        microphone.highPassFilter = false;
        microphone.typingNoiseDetection = true;
        QCOMPARE(fixture.factory->lastMicrophoneOptions(), std::optional(microphone));
        CameraCaptureOptions camera;
        camera.width = 1280;
        camera.height = 720;
        camera.deviceId = QStringLiteral("scripted-camera-2");
        camera.frontCamera = true;
        QCOMPARE(fixture.factory->lastCameraOptions(), std::optional(camera));

        const RoomSettings &settings = fixture.lastRoom()->settings();
        QCOMPARE(settings.defaultCamera.width, 1280);
        QCOMPARE(settings.defaultCamera.height, 720);
        QCOMPARE(settings.defaultCamera.maxFrameRate, 30);
        QVERIFY(settings.defaultCamera.frontCamera);
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(settings.defaultScreenShare, (ScreenShareCaptureOptions{1920, 1080}));
        // The room's default microphone options stay plain: the chosen device and its processing
        // went into the track that was captured beforehand.
        QCOMPARE(settings.defaultMicrophone, AudioCaptureOptions{});
        QCOMPARE(settings.preferredVideoCodec, QStringLiteral("VP8"));
        QCOMPARE(settings.cameraEncoding, (VideoEncoding{30, 5'000'000}));
        QCOMPARE(settings.screenShareEncoding, (VideoEncoding{15, 3'000'000}));
        QVERIFY(settings.simulcast);
        // Simulcast is on, yet no layers are listed for the camera or the screen.
        QVERIFY(settings.cameraSimulcastLayers.isEmpty() && settings.screenShareSimulcastLayers.isEmpty());
        QVERIFY(!settings.backupVideoCodec);
        QCOMPARE(settings.microphoneTrackName, QStringLiteral("custom_audio_track_name"));
        QVERIFY(settings.adaptiveStream);
        QVERIFY(settings.dynacast);

        const LiveKitState &state = fixture.room->state();
        QVERIFY(state.localAudioTrack && state.localVideoTrack);
        QCOMPARE(state.localAudioTrack->deviceId(), QStringLiteral("scripted-microphone-2"));
        // These compare the held tracks themselves: what was handed to connect is what the state
        // keeps, not a second capture.
        QCOMPARE(fixture.lastRoom()->connectOptions()->microphone, state.localAudioTrack);
        QCOMPARE(fixture.lastRoom()->connectOptions()->camera, state.localVideoTrack);
        QVERIFY(!fixture.lastRoom()->connectOptions()->screenShare);
        QCOMPARE(fixture.factory->capturingTracks(), 2);
        // value(0) gives an empty tile while the list has none, so the retries cannot read past
        // its end as [0] would.
        QTRY_COMPARE(fixture.room->state().participantTracks.value(0).participant.publications.size(), 2);
    }

    // A track that cannot be made or started is logged and the join goes on; one that was
    // made but did not start is still handed over.
    void aFailingTrackIsLoggedAndTheJoinGoesOn_data()
    {
        QTest::addColumn<ScriptedStep>("step");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("microphoneHeld");
        QTest::addColumn<bool>("cameraHeld");
        // A track that was not made cannot be held, so its own column is false. The rows for a
        // failed start log the same text but keep the track.
        QTest::newRow("microphone not made") << ScriptedStep::createMicrophoneTrack
                                             << QStringLiteral("Failed to create audio track: busy") << false << true;
        QTest::newRow("microphone not started") << ScriptedStep::startMicrophoneTrack
                                                << QStringLiteral("Failed to create audio track: busy") << true << true;
        QTest::newRow("camera not made") << ScriptedStep::createCameraTrack
                                         << QStringLiteral("Failed to create video track: busy") << true << false;
        QTest::newRow("camera not started")
            << ScriptedStep::startCameraTrack << QStringLiteral("Failed to create video track: busy") << true << true;
    }

    void aFailingTrackIsLoggedAndTheJoinGoesOn()
    {
        QFETCH(ScriptedStep, step);
        QFETCH(QString, logged);
        QFETCH(bool, microphoneHeld);
        QFETCH(bool, cameraHeld);
        RoomFixture fixture(true, true);
        QTRY_VERIFY(fixture.media->state().audioDevice.has_value());
        fixture.factory->failAt(step, QStringLiteral("busy"));
        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        // Compares the whole list, so one failure gives exactly one error and the other track adds
        // none. The word given to failAt ends the line.
        QCOMPARE(fixture.errors, QStringList{QStringLiteral("LiveKitBloc: ") + logged});
        QCOMPARE(bool(fixture.room->state().localAudioTrack), microphoneHeld);
        QCOMPARE(bool(fixture.room->state().localVideoTrack), cameraHeld);
    }

    // A join that fails after making tracks stops them, frees its room, ends in error, and
    // the next join works.
    void aFailedJoinReleasesWhatItMade_data()
    {
        // The rows follow the join's order: making the room, preparing, connecting. The first has
        // no room to release, the other two do.
        QTest::addColumn<ScriptedStep>("step");
        QTest::addColumn<QString>("logged");
        QTest::newRow("room") << ScriptedStep::createRoom << QStringLiteral("the room could not be made: refused");
        QTest::newRow("prepare") << ScriptedStep::prepareConnection
                                 << QStringLiteral("preparing the connection failed: refused");
        QTest::newRow("connect") << ScriptedStep::connect << QStringLiteral("connecting failed: refused");
    }

    void aFailedJoinReleasesWhatItMade()
    {
        QFETCH(ScriptedStep, step);
        QFETCH(QString, logged);
        RoomFixture fixture(true, true);
        QTRY_VERIFY(fixture.media->state().audioDevice.has_value());
        fixture.factory->failAt(step, QStringLiteral("refused"));
        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::error);
        QCOMPARE(fixture.errors, QStringList{QStringLiteral("LiveKitBloc: joining the room failed: ") + logged});
        // Both tracks had been made before the step failed, so the zero on the next line means
        // they were stopped and not that they never existed.
        QCOMPARE(fixture.factory->tracks().size(), size_t(2));
        QCOMPARE(fixture.factory->capturingTracks(), 0);
        // Null in the "room" row, where making the room was the step that failed.
        if (const auto made = fixture.lastRoom()) {
            QVERIFY(made->isDisposed());
            // A listener left on the room could still bring its events to a bloc that has given it
            // up.
            QCOMPARE(made->listenerCount(), 0);
        }
        QVERIFY(!fixture.room->state().room);
        QVERIFY(!fixture.room->state().localAudioTrack);

        // A scripted failure lasts until it is lifted, so without this the second join would fail
        // in the same place.
        fixture.factory->succeedAt(step);
        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        // Two and not four: the tracks of the failed join have not come back.
        QCOMPARE(fixture.factory->capturingTracks(), 2);
        fixture.room->add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::disconnected);
        QCOMPARE(fixture.factory->capturingTracks(), 0);
    }

    // A leave that comes while a join waits wins, wherever the join is: the state is the fresh
    // disconnected one, and when the join's wait ends it stops its tracks, leaves or frees its
    // room and says nothing.
    void aLeaveDuringAJoinWins_data()
    {
        // One row before the room exists and two after, since what the abandoned join has to clean
        // up differs.
        QTest::addColumn<ScriptedStep>("held");
        QTest::newRow("starting the camera") << ScriptedStep::startCameraTrack;
        QTest::newRow("preparing") << ScriptedStep::prepareConnection;
        QTest::newRow("connecting") << ScriptedStep::connect;
    }

    void aLeaveDuringAJoinWins()
    {
        QFETCH(ScriptedStep, held);
        RoomFixture fixture(true, true);
        QTRY_VERIFY(fixture.media->state().videoDevice.has_value());
        // Has to be set before the event, or the join could run past the step.
        fixture.factory->holdAt(held);
        fixture.room->add(LiveKitConnectEvent{join});
        // The held step stays held: the status is still connecting after a while.
        QTest::qWait(20);
        QCOMPARE(fixture.status(), LiveKitStatus::connecting);

        fixture.room->add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::disconnected);
        // Created after the leave has finished and before the release, so it sees only what the
        // abandoned join does when it wakes up.
        QSignalSpy changes(fixture.room.get(), &BlocBase::stateChanged);
        fixture.factory->release(held);
        QTRY_COMPARE(fixture.factory->capturingTracks(), 0);
        // A while for a state change that should never come.
        QTest::qWait(20);
        QCOMPARE(changes.count(), 0);
        // Compares the complete state, so a leftover room, track or tile would show even with the
        // right status.
        QCOMPARE(fixture.room->state(), (LiveKitState{{}, {}, {}, {}, {}, LiveKitStatus::disconnected}));
        // In the camera row no room was made and this loop checks nothing; the test on "create
        // room" below covers that row.
        for (const auto &made : fixture.factory->rooms())
            QVERIFY(!made->isConnected());
        if (held == ScriptedStep::startCameraTrack)
            QVERIFY(!fixture.called(QStringLiteral("create room")));
        QVERIFY2(fixture.errors.isEmpty(), qPrintable(fixture.errors.join(u'\n')));

        // The next join is a join of its own.
        fixture.room->add(LiveKitConnectEvent{join});
        // The abandoned join must not leave behind a mark that would block this one.
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
    }

    // A repeated join is dropped and not queued: after the first one finishes there is still one
    // room and one connect.
    void aSecondJoinWhileOneRunsIsDropped()
    {
        RoomFixture fixture;
        fixture.factory->holdAt(ScriptedStep::connect);
        fixture.room->add(LiveKitConnectEvent{join});
        // Makes sure the first join has really reached the held step before the second is added.
        QTRY_VERIFY(fixture.called(QStringLiteral("connect")));
        fixture.room->add(LiveKitConnectEvent{join});
        fixture.factory->release(ScriptedStep::connect);
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        QCOMPARE(fixture.callCount(QStringLiteral("create room")), 1);
        QCOMPARE(fixture.callCount(QStringLiteral("connect")), 1);
    }

    // Leaving stops the published tracks; a leave without a room gives the fresh state; a
    // failed leave gives it with status error.
    void leaving()
    {
        // Three leaves in a row on one bloc: without a room, from a connected room, and with the
        // disconnect failing.
        RoomFixture fixture(true, true);
        QTRY_VERIFY(fixture.media->state().videoDevice.has_value());
        fixture.room->add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::disconnected);

        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        fixture.room->add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::disconnected);
        // Not waited for: by the time the status says disconnected, the tracks have already
        // stopped.
        QCOMPARE(fixture.factory->capturingTracks(), 0);
        QCOMPARE(fixture.room->state(), (LiveKitState{{}, {}, {}, {}, {}, LiveKitStatus::disconnected}));

        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        fixture.factory->failAt(ScriptedStep::disconnect, QStringLiteral("gone"));
        fixture.room->add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::error);
        // A failed leave still lets go of the room and the tracks; only the status and the log
        // tell of the failure.
        QVERIFY(!fixture.room->state().room);
        QCOMPARE(fixture.factory->capturingTracks(), 0);
        QVERIFY(fixture.errors.contains(QStringLiteral("LiveKitBloc: leaving the room failed: gone")));
    }

    // Sign-out lets the session's holders go: the room its holder joined must be left.
    void aHolderThatGoesLeavesItsRoom()
    {
        RoomFixture fixture(true, true);
        QTRY_VERIFY(fixture.media->state().videoDevice.has_value());
        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        // The test keeps its own hold on the room, so it can be asked about its connection after
        // the bloc is gone.
        const std::shared_ptr<ScriptedRoomClient> joined = fixture.lastRoom();
        QVERIFY(joined->isConnected());
        fixture.room.reset();
        // Waits because the leave may finish after the bloc's destruction.
        QTRY_VERIFY(!joined->isConnected());
    }

    // A room that ends by itself (its server gone) leaves connected as a leave would, and the
    // next join works; the end of a room no longer held, or of our own leave, changes nothing.
    void aRoomThatEndsByItselfIsLeft()
    {
        RoomFixture fixture(true, true);
        QTRY_VERIFY(fixture.media->state().videoDevice.has_value());
        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        const auto ended = fixture.lastRoom();
        RoomEvent gone;
        gone.kind = RoomEvent::Kind::roomDisconnected;
        gone.value = QStringLiteral("SERVER_SHUTDOWN");
        // Plays the server ending the room, with no leave event from the test.
        ended->raise(gone);
        QTRY_COMPARE(fixture.status(), LiveKitStatus::disconnected);
        QCOMPARE(fixture.room->state(), (LiveKitState{{}, {}, {}, {}, {}, LiveKitStatus::disconnected}));
        QVERIFY(!fixture.room->state().isRoomActive());
        QCOMPARE(fixture.factory->capturingTracks(), 0);

        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        const auto next = fixture.lastRoom();
        // The test still holds the old room, so the new one cannot sit at the same address and the
        // comparison is reliable.
        QVERIFY(next != ended);
        // Taken as a baseline, because the recorded calls cover the whole test, the first room
        // included.
        const int leaves = fixture.callCount(QStringLiteral("disconnect"));
        // The old room's news is none of the new one's.
        ended->raise(gone);
        // A while for a leave the old room's end should never cause.
        QTest::qWait(50);
        QCOMPARE(fixture.status(), LiveKitStatus::connected);
        QCOMPARE(fixture.callCount(QStringLiteral("disconnect")), leaves);

        // Our own leave raises the end too: one leave only.
        fixture.factory->holdAt(ScriptedStep::disconnect);
        fixture.room->add(LiveKitDisconnectEvent{});
        // The leave is held in the middle of its disconnect, so the room's own end arrives while
        // it is still running.
        next->raise(gone);
        // The end is heard while our leave is held (no state to wait for).
        QTest::qWait(50);
        fixture.factory->release(ScriptedStep::disconnect);
        QTRY_COMPARE(fixture.status(), LiveKitStatus::disconnected);
        // One more than the baseline: the end heard during the leave did not start a second one.
        QCOMPARE(fixture.callCount(QStringLiteral("disconnect")), leaves + 1);
        QVERIFY2(fixture.errors.isEmpty(), qPrintable(fixture.errors.join(u'\n')));
    }

    // The room's events keep the tiles current: joins, screens, speaking, leaving; after the
    // leave a sort changes nothing.
    void roomEventsReorderTheTiles()
    {
        // Participants are scripted straight on the room, and the order of the tiles is read back
        // after each change.
        RoomFixture fixture;
        fixture.room->add(LiveKitConnectEvent{join});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::connected);
        const auto room = fixture.lastRoom();
        // One person can have two tiles, so a screen tile is marked with ":screen" to tell it from
        // the same person's camera tile.
        const auto identities = [&fixture] {
            QStringList list;
            for (const ParticipantTrack &tile : fixture.room->state().participantTracks)
                list << tile.participant.identity
                        + (tile.type == ParticipantTrackType::kScreenShare ? QStringLiteral(":screen") : QString());
            return list;
        };
        RoomParticipant ada;
        ada.identity = QStringLiteral("ada");
        ada.joinedAtSeconds = 100;
        RoomParticipant bob;
        bob.identity = QStringLiteral("bob");
        // Bob's earlier time, 50 against 100, puts him ahead of ada although ada is announced
        // first; the local tile comes last.
        bob.joinedAtSeconds = 50;
        room->join(ada);
        room->join(bob);
        QTRY_COMPARE(identities(), (QStringList{"bob", "ada", "local"}));
        QVERIFY(fixture.lines.contains(QStringLiteral("LiveKitBloc: Participant connected: ada")));

        room->speak(QStringLiteral("ada"), 0.4, 5000);
        // Speaking moves ada ahead of bob, who had been first by join time.
        QTRY_COMPARE(identities(), (QStringList{"ada", "bob", "local"}));
        room->publish(QStringLiteral("bob"),
                      {QStringLiteral("TR_bob_screen"), {}, TrackKind::video, TrackSource::screenShare, false, true});
        // The shared screen goes to the front, ahead of the speaker, and bob's ordinary tile keeps
        // its place behind ada.
        QTRY_COMPARE(identities(), (QStringList{"bob:screen", "ada", "bob", "local"}));
        room->leave(QStringLiteral("ada"));
        QTRY_COMPARE(identities(), (QStringList{"bob:screen", "bob", "local"}));

        fixture.room->add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(fixture.status(), LiveKitStatus::disconnected);
        // Starts counting after the leave, so its own state changes are left out.
        QSignalSpy changes(fixture.room.get(), &BlocBase::stateChanged);
        fixture.room->add(LiveKitSortParticipantsEvent{});
        QCOMPARE(changes.count(), 0);
    }

    // The text is the type's name, a dot and the enumerator's name, shown for two of the values.
    void statusText()
    {
        QCOMPARE(liveKitStatusText(LiveKitStatus::connecting), QStringLiteral("LiveKitStatus.connecting"));
        QCOMPARE(liveKitStatusText(LiveKitStatus::error), QStringLiteral("LiveKitStatus.error"));
    }
};

// Supplies the application object and the event loop that the QTRY_ waits turn. The moc include
// follows because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLiveKitBloc)
#include "test_live_kit_bloc.moc"
