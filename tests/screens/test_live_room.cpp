/*
 * Runs the live room page, its tiles and controls and the side bar's controls against a RoomWorld
 * whose room, devices and clock the tests steer. A test acts on the world or on a widget, waits
 * with QTRY until the asynchronous work shows up, then compares the widgets with the state or with
 * the log of calls the room received. A step can be told to hold or to fail, which has to happen
 * before the action that reaches it. Widgets built directly on the world are declared after it, so
 * they are destroyed first.
 */
#include "components/buttons/icon_button.h"
#include "components/buttons/segmented_control.h"
#include "components/forms/dropdown_menu.h"
#include "platform/error_reporter.h"
#include "screens/room/audio_output_selector.h"
#include "screens/room/device_select_button.h"
#include "screens/room/leave_call_button.h"
#include "screens/room/live_room_stage.h"
#include "screens/room/participant_info_bar.h"
#include "screens/room/participant_menu.h"
#include "screens/room/participant_tile.h"
#include "screens/room/room_control_button.h"
#include "screens/room/room_controls.h"
#include "screens/room/room_popup_menu.h"
#include "screens/room/screen_source_picker.h"
#include "screens/room/sidebar_room_controls.h"
#include "screens/room/sound_waveform.h"
#include "screens/room_kit.h"
#include "support/recording_reporter.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace roomkit;

namespace {

// Null when the page on top is of another kind. The pointer is good only while that page exists,
// so it is fetched again after navigating.
LiveRoomPage *roomPage(RoomWorld &world)
{
    return qobject_cast<LiveRoomPage *>(world.router->currentPage());
}

// The world joined, with the room page open on it.
LiveRoomPage *openRoom(RoomWorld &world)
{
    // QVERIFY cannot be used here, since on failure it returns without a value; the callers verify
    // the returned pointer instead.
    if (!world.join())
        return nullptr;
    world.router->push(QStringLiteral("/room"));
    return roomPage(world);
}

// A shared screen is marked with a suffix, so the two tiles of one participant can be told apart:
// chen for the person and chen/screen for the screen. The list keeps the order of the tiles, which
// the tests compare as well.
QStringList identities(const QList<ParticipantTile *> &tiles)
{
    QStringList shown;
    for (const ParticipantTile *tile : tiles)
        shown << tile->track().participant.identity
                + (tile->track().type == ParticipantTrackType::kScreenShare ? QStringLiteral("/screen") : QString());
    return shown;
}

// Simulates a machine on which one kind of device is missing; the others keep their order.
MediaDeviceList withoutKind(const QString &kind)
{
    MediaDeviceList kept;
    for (const MediaDevice &device : ScriptedMediaDevices::standardDevices()) {
        if (device.kind != kind)
            kept << device;
    }
    return kept;
}

} // namespace

class TestLiveRoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    // The page's body follows the holder's status.
    void theBodyFollowsTheStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("body");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("initial") << "initial" << int(LiveRoomPage::Body::text) << "Waiting for connection";
        QTest::newRow("connecting") << "connecting" << int(LiveRoomPage::Body::spinner) << "";
        // An empty text means that no message is compared: the spinner and the stage are checked
        // by the body alone.
        QTest::newRow("connected") << "connected" << int(LiveRoomPage::Body::stage) << "";
        QTest::newRow("disconnected") << "disconnected" << int(LiveRoomPage::Body::text) << "Disconnected";
        QTest::newRow("error") << "error" << int(LiveRoomPage::Body::text) << "Error";
        // clang-format on
    }

    void theBodyFollowsTheStatus()
    {
        QFETCH(QString, status);
        QFETCH(int, body);
        QFETCH(QString, text);
        RoomWorld world;
        const LiveRoomJoinOptions options{QStringLiteral("ws://media"), QStringLiteral("token")};
        if (status == u"connecting") {
            // Held at this step the join cannot finish, so the connecting status lasts until the
            // page has been checked. For "initial" no branch runs and the world stays as it was
            // built.
            world.factory->holdAt(ScriptedStep::connect);
            world.liveKit->add(LiveKitConnectEvent{options});
        } else if (status == u"connected") {
            QVERIFY(world.join());
        } else if (status == u"disconnected") {
            // The room is joined first, so the status comes from a real leave and differs from the
            // initial one, which has another text.
            QVERIFY(world.join());
            world.liveKit->add(LiveKitDisconnectEvent{});
        } else if (status == u"error") {
            world.factory->failAt(ScriptedStep::connect, QStringLiteral("refused"));
            world.liveKit->add(LiveKitConnectEvent{options});
        }
        // The status is reached before the page is opened, so the page has to take its body from
        // the state it finds, without waiting for a change signal.
        QTRY_COMPARE(liveKitStatusText(world.liveKit->state().status), QStringLiteral("LiveKitStatus.") + status);
        world.router->push(QStringLiteral("/room?fast=true"));
        LiveRoomPage *page = roomPage(world);
        QVERIFY(page);
        QTRY_COMPARE(int(page->body()), body);
        if (!text.isEmpty())
            QCOMPARE(page->message()->text(), text);
    }

    // On entering the error status the page asks once for the leave one second later, and
    // pops only while it is still the page shown.
    void theErrorLeavesOnceASecondLaterAndPopsOnlyAShownPage_data()
    {
        QTest::addColumn<bool>("coveredMeanwhile");
        QTest::newRow("still shown") << false;
        QTest::newRow("another page on top") << true;
    }

    void theErrorLeavesOnceASecondLaterAndPopsOnlyAShownPage()
    {
        QFETCH(bool, coveredMeanwhile);
        RoomWorld world;
        // Holding and failing the same step lets the page open while the room is still connecting,
        // then see the error arrive when the step is released.
        world.factory->holdAt(ScriptedStep::connect);
        world.factory->failAt(ScriptedStep::connect, QStringLiteral("refused"));
        world.liveKit->add(LiveKitConnectEvent{{QStringLiteral("ws://media"), QStringLiteral("token")}});
        world.router->push(QStringLiteral("/room"));
        LiveRoomPage *page = roomPage(world);
        QVERIFY(page);
        QCOMPARE(page->body(), LiveRoomPage::Body::spinner);
        world.factory->release(ScriptedStep::connect);
        QTRY_COMPARE(world.liveKit->state().status, LiveKitStatus::error);
        QCOMPARE(page->message()->text(), QStringLiteral("Error"));
        // Repaints and further emissions in the same status schedule nothing more.
        page->repaint();
        emit world.liveKit->stateChanged();
        // The one pending entry is the leave asked for on entering the error status. A second one
        // would mean that the repaint or the extra signal had scheduled it again.
        QCOMPARE(world.clock->pending(), 1);
        if (coveredMeanwhile)
            world.router->push(QStringLiteral("/matches"));
        // The clock moves in two parts, 999 ms and then 1 ms, which shows that the leave comes at
        // 1000 ms and not before.
        world.clock->advance(std::chrono::milliseconds(999));
        QCOMPARE(world.liveKit->state().status, LiveKitStatus::error);
        world.clock->advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(world.liveKit->state().status, LiveKitStatus::disconnected);
        // Both rows end disconnected, but the pop depends on what is on top: uncovered, the room
        // page goes and the path is /; covered, /matches stays.
        QCOMPARE(world.router->path(), coveredMeanwhile ? QStringLiteral("/matches") : QStringLiteral("/"));
        QCOMPARE(world.clock->pending(), 0);
        if (coveredMeanwhile) {
            // The room page is still underneath. Shown again, it reports the disconnected status
            // and schedules no second leave.
            world.router->pop();
            QCOMPARE(roomPage(world)->message()->text(), QStringLiteral("Disconnected"));
            QCOMPARE(world.clock->pending(), 0);
        }
    }

    // Alone: the waiting text in the main area and only the local tile in the column.
    void aloneTheStageWaitsWithTheLocalThumbnail()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        QTRY_COMPARE(page->body(), LiveRoomPage::Body::stage);
        LiveRoomStage *stage = page->stage();
        QVERIFY(!stage->mainTile());
        QVERIFY(stage->waitingLabel()->isVisible());
        QCOMPARE(stage->waitingLabel()->text(), QStringLiteral("Waiting for someone to join..."));
        // The local participant stays in the column and is not promoted to the empty main area.
        QCOMPARE(identities(stage->thumbnailTiles()), QStringList{QStringLiteral("local")});
        QVERIFY(stage->thumbnailTiles()[0]->isLocal());
        // The menus steer what is received from a remote, so the local tile has none.
        QVERIFY(stage->thumbnailTiles()[0]->menus().isEmpty());
    }

    // Three remotes: the first by the tile order is large, the other two follow the local
    // thumbnail; a remote screen share takes the main area; a leave moves the next one up.
    void remotesFillTheMainAreaAndTheColumnInTileOrder()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        // The number is the join time, which decides between tiles that rank the same otherwise.
        world.room()->join(remote(QStringLiteral("bruno"), 100, {camera(QStringLiteral("bruno"))}));
        world.room()->join(remote(QStringLiteral("chen"), 200));
        world.room()->join(remote(QStringLiteral("dana"), 300, {camera(QStringLiteral("dana"))}));
        // Four counts the local participant and the three remotes. Waiting for it first keeps the
        // checks below from seeing a half-filled room.
        QVERIFY(world.settled(4));
        LiveRoomStage *stage = page->stage();
        QTRY_VERIFY(stage->mainTile());
        // Bruno and Dana publish video, so they come before Chen; Bruno joined first.
        QTRY_COMPARE(stage->mainTile()->track().participant.identity, QStringLiteral("bruno"));
        // The local tile leads the column whatever its rank; then comes Dana with video, then Chen
        // without.
        QCOMPARE(identities(stage->thumbnailTiles()),
                 (QStringList{QStringLiteral("local"), QStringLiteral("dana"), QStringLiteral("chen")}));
        QVERIFY(!stage->waitingLabel()->isVisible());
        QCOMPARE(stage->mainTile()->picture(), ParticipantTile::Picture::video);

        // Chen now has two tiles, the screen in the main area and the personal one in the column,
        // so the column grows from three entries to four.
        world.room()->publish(
            QStringLiteral("chen"),
            publication(QStringLiteral("TR_screen_chen"), TrackKind::video, TrackSource::screenShare));
        QTRY_COMPARE(identities({stage->mainTile()}), QStringList{QStringLiteral("chen/screen")});
        QCOMPARE(stage->mainTile()->infoBar()->values().isScreenShare, true);
        // Chen's screen counts as video now: the three go by their join times.
        QCOMPARE(identities(stage->thumbnailTiles()),
                 (QStringList{QStringLiteral("local"), QStringLiteral("bruno"), QStringLiteral("chen"),
                              QStringLiteral("dana")}));

        // Without the screen Chen ranks behind Dana again, and with Bruno gone Dana is the first
        // remote.
        world.room()->unpublish(QStringLiteral("chen"), QStringLiteral("TR_screen_chen"));
        world.room()->leave(QStringLiteral("bruno"));
        QTRY_COMPARE(stage->mainTile()->track().participant.identity, QStringLiteral("dana"));
        QCOMPARE(identities(stage->thumbnailTiles()), (QStringList{QStringLiteral("local"), QStringLiteral("chen")}));
    }

    // A camera that is muted shows the user's picture, or the crossed-out camera when the user
    // has none (or is not found); unmuted, the video.
    void aMutedCameraShowsThePictureOrThePlaceholder_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("picture");
        // clang-format off
        QTest::newRow("with a picture") << "http://images/bruno.png" << true << int(ParticipantTile::Picture::picture);
        QTest::newRow("without a picture") << "" << true << int(ParticipantTile::Picture::placeholder);
        QTest::newRow("picture fails") << "http://images/broken.png" << true << int(ParticipantTile::Picture::placeholder);
        QTest::newRow("user not found") << "" << false << int(ParticipantTile::Picture::placeholder);
        // clang-format on
    }

    void aMutedCameraShowsThePictureOrThePlaceholder()
    {
        QFETCH(QString, image);
        QFETCH(bool, known);
        QFETCH(int, picture);
        RoomWorld world;
        // A user who is not known is left out of the world's users, so the look-up finds nobody
        // and the bar falls back to the name given by the room.
        if (known)
            world.users.insert(QStringLiteral("bruno"), user(QStringLiteral("bruno"), image));
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        world.room()->join(remote(QStringLiteral("bruno"), 100, {camera(QStringLiteral("bruno"), true)}));
        QTRY_VERIFY(page->stage()->mainTile());
        ParticipantTile *tile = page->stage()->mainTile();
        QTRY_COMPARE(int(tile->picture()), picture);
        // A while for a picture change that should never come.
        QTest::qWait(20);
        QCOMPARE(int(tile->picture()), picture);
        QCOMPARE(tile->infoBar()->shownName(),
                 known ? QStringLiteral("User bruno") : QStringLiteral("bruno (room name)"));
        // The tile pointer from before is used again, so unmuting has to update the same tile and
        // not replace it.
        world.room()->setMuted(QStringLiteral("bruno"), QStringLiteral("TR_cam_bruno"), false);
        QTRY_COMPARE(tile->picture(), ParticipantTile::Picture::video);
        QVERIFY(tile->videoView());
    }

    // A remote that publishes only audio gets only the loudspeaker's subscribe menu; its
    // bars follow the visualizer; speaking frames the tile; the menu asks the room.
    void anAudioOnlyRemoteGetsOnlyTheLoudspeakerMenu()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        world.room()->join(remote(QStringLiteral("eli"), 100, {microphone(QStringLiteral("eli"))}));
        QTRY_VERIFY(page->stage()->mainTile());
        ParticipantTile *tile = page->stage()->mainTile();
        QCOMPARE(tile->menus().size(), 1);
        QCOMPARE(tile->menus()[0]->kind(), ParticipantMenu::Kind::subscribe);
        // Green marks a publication that is subscribed; the same menu has to turn grey after the
        // un-subscribe below.
        QCOMPARE(tile->menus()[0]->iconColour(), QColor::fromRgba(0xFF4CAF50));
        QCOMPARE(tile->menus()[0]->accessibleName(), QStringLiteral("Subscribe menu"));
        QVERIFY(tile->infoBar()->values().audioOn);

        QVERIFY(tile->waveform());
        QCOMPARE(tile->waveform()->trackId(), QStringLiteral("TR_mic_eli"));
        QVERIFY(world.called(QStringLiteral("visualizer TR_mic_eli bands=5")));
        // A band is scaled by 100 and kept between 8 and 100: 0.5 gives 50, 0.01 would give 1 and
        // is raised to 8, 2.0 is cut to 100, 0.2 gives 20 and 0 gives 8.
        world.room()->sendBands(QStringLiteral("TR_mic_eli"), {0.5f, 0.01f, 2.0f, 0.2f, 0});
        QTRY_COMPARE(tile->waveform()->levels()[0], 50.0);
        // The heights are real numbers, and rounding keeps small floating-point differences out of
        // the comparison. It is a function so that QTRY_COMPARE reads the current heights again on
        // each try.
        const auto rounded = [tile] {
            QList<int> heights;
            for (const qreal height : tile->waveform()->barHeights())
                heights << qRound(height);
            return heights;
        };
        QTRY_COMPARE(rounded(), (QList<int>{50, 8, 100, 20, 8}));

        // Checked before anyone speaks, so the frame seen afterwards must come from the speaking.
        QVERIFY(!tile->isSpeakingFrameShown());
        world.room()->speak(QStringLiteral("eli"), 0.7, 1000);
        QTRY_VERIFY(tile->isSpeakingFrameShown());

        tile->menus()[0]->openMenu();
        DropdownMenu *menu = tile->menus()[0]->menu()->menu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->items().size(), 1);
        QCOMPARE(menu->items()[0].text, QStringLiteral("Un-subscribe"));
        // Return picks the menu's single entry. The room's log, the bar and the icon then have to
        // follow, and waveform() becomes null because no audio is received any more.
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(world.called(QStringLiteral("subscribe eli TR_mic_eli off")));
        QTRY_VERIFY(!tile->infoBar()->values().audioOn);
        QTRY_VERIFY(!tile->waveform());
        QCOMPARE(tile->menus()[0]->iconColour(), QColor::fromRgba(0xFF9E9E9E));
    }

    // A video publication brings the frame-rate and quality menus beside its subscribe menu.
    void aVideoGetsTheFrameRateAndQualityMenus()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        TrackPublication video = camera(QStringLiteral("bruno"));
        // The subscription is forbidden, so the video exists as a publication but cannot be shown.
        // Its menus are offered all the same.
        video.subscriptionAllowed = false;
        video.subscribed = false;
        world.room()->join(remote(QStringLiteral("bruno"), 100, {microphone(QStringLiteral("bruno")), video}));
        QTRY_VERIFY(page->stage()->mainTile());
        const QList<ParticipantMenu *> menus = page->stage()->mainTile()->menus();
        // One subscribe menu for the audio and one for the video, followed by the video's
        // frame-rate and quality menus. The red icon on the second marks a subscription that is
        // not allowed.
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[1]->iconColour(), QColor::fromRgba(0xFFF44336));
        QCOMPARE(menus[2]->kind(), ParticipantMenu::Kind::preferredFps);
        QCOMPARE(menus[3]->kind(), ParticipantMenu::Kind::preferredQuality);
        // Not allowed: no video, the picture layer instead.
        QCOMPARE(page->stage()->mainTile()->picture(), ParticipantTile::Picture::placeholder);
        menus[2]->openMenu();
        QCOMPARE(menus[2]->menu()->menu()->items().size(), 3);
        // One step down and Return pick the rate of 15 from the three entries; the call names the
        // participant and the publication it applies to.
        QTest::keyClick(menus[2]->menu()->menu(), Qt::Key_Down);
        QTest::keyClick(menus[2]->menu()->menu(), Qt::Key_Return);
        QTRY_VERIFY(world.called(QStringLiteral("preferred fps bruno TR_cam_bruno 15")));
        menus[3]->openMenu();
        // End jumps to the last entry, which is the low quality.
        QTest::keyClick(menus[3]->menu()->menu(), Qt::Key_End);
        QTest::keyClick(menus[3]->menu()->menu(), Qt::Key_Return);
        QTRY_VERIFY(world.called(QStringLiteral("preferred quality bruno TR_cam_bruno low")));
    }

    // Under 180 px the bar is compact: no avatar, no username.
    void aNarrowTileIsCompact_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("170 px") << 170 << true;
        // This row and the next sit on either side of the limit: 179 is still compact and 180 no
        // longer is.
        QTest::newRow("179 px") << 179 << true;
        QTest::newRow("180 px") << 180 << false;
    }

    void aNarrowTileIsCompact()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        RoomWorld world;
        world.users.insert(QStringLiteral("bruno"), user(QStringLiteral("bruno")));
        QVERIFY(world.join());
        world.room()->join(remote(QStringLiteral("bruno"), 100));
        // The tile below takes the first track from the state, so the remote has to be there
        // already. With two participants settled, index 0 is Bruno and not the local one.
        QVERIFY(world.settled(2));
        // The tile is built on its own, outside the stage, so the test sets its width and no
        // layout changes it.
        ParticipantTile tile(world.room(), world.liveKit->state().participantTracks[0], world.context());
        tile.resize(width, 220);
        tile.show();
        // The username and the full name come from the look-up, so the bar is checked once the
        // user has arrived.
        QTRY_VERIFY(tile.user());
        QCOMPARE(tile.infoBar()->width(), width);
        QCOMPARE(tile.infoBar()->isCompact(), compact);
        QCOMPARE(tile.infoBar()->showsAvatar(), !compact);
        QCOMPARE(tile.infoBar()->shownUsername(), compact ? QString() : QStringLiteral("@bruno"));
        QCOMPARE(tile.infoBar()->shownName(), QStringLiteral("User bruno"));
    }

    // A tile given another participant looks the new one up and drops the old answer.
    void aTileDropsTheLookUpOfAnIdentityItNoLongerShows()
    {
        RoomWorld world;
        world.users.insert(QStringLiteral("bruno"), user(QStringLiteral("bruno")));
        world.users.insert(QStringLiteral("chen"), user(QStringLiteral("chen")));
        QVERIFY(world.join());
        world.room()->join(remote(QStringLiteral("bruno"), 100));
        world.room()->join(remote(QStringLiteral("chen"), 200));
        QVERIFY(world.settled(3));
        const QList<ParticipantTrack> tracks = world.liveKit->state().participantTracks;
        ParticipantTile tile(world.room(), tracks[0], world.context());
        // No turn of the event loop lies between the constructor and this call, so the first
        // look-up gets no queued answer in before the tile changes.
        tile.setTrack(tracks[1]);
        QTRY_VERIFY(tile.user());
        // A while for a look-up that should never come.
        QTest::qWait(20);
        QCOMPARE(tile.user()->id, QStringLiteral("chen"));
        // One look-up for each identity: the dropped one still counts, and Chen is not asked for
        // twice.
        QCOMPARE(world.lookUps, 2);
    }

    // No microphone: a plain button; no outputs: no selector; the lists follow the changes.
    void theControlsFollowTheDevices()
    {
        // The world starts with a camera and an audio output but no microphone, so the selector
        // has nothing to list and the plain button takes its place.
        RoomWorld world(withoutKind(QStringLiteral("audioinput")) + QList<MediaDevice>{});
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        RoomControls *controls = page->stage()->controls();
        QTRY_VERIFY(controls->cameraSelect()->isVisible());
        QVERIFY(controls->microphoneButton()->isVisible());
        QVERIFY(!controls->microphoneSelect()->isVisible());
        QVERIFY(controls->audioOutput()->isVisible());
        QCOMPARE(controls->microphoneButton()->accessibleName(), QStringLiteral("Unmute microphone"));
        QCOMPARE(controls->cameraSelect()->arrowButton()->accessibleName(), QStringLiteral("Select device"));
        // The new list has microphones again but no outputs, so a single change has to swap the
        // button for the selector and hide the output choice.
        world.devices->setDevices(withoutKind(QStringLiteral("audiooutput")));
        QTRY_VERIFY(!controls->audioOutput()->isVisible());
        QVERIFY(controls->microphoneSelect()->isVisible());
        QVERIFY(!controls->microphoneButton()->isVisible());
    }

    // A device choice goes to the room and shows as the selected one; the media preferences
    // stay as they were.
    void aDeviceChoiceGoesToTheRoomNotToThePreferences()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        RoomControls *controls = page->stage()->controls();
        QTRY_VERIFY(controls->microphoneSelect()->isVisible());
        // This is a copy, so a later write to the preferences would show up as a difference.
        const QHash<QString, QVariant> before = world.preferences->values;
        QSignalSpy finished(controls, &RoomControls::actionFinished);
        QTest::mouseClick(controls->microphoneSelect()->arrowButton(), Qt::LeftButton);
        DropdownMenu *menu = controls->microphoneSelect()->menu()->menu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->items().size(), 2);
        QCOMPARE(menu->items()[1].text, QStringLiteral("Scripted Microphone Two"));
        // The click goes to the menu itself, at the middle of row 1. Rows count from 0, so this is
        // the second microphone.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(1).center());
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(world.called(QStringLiteral("audio input scripted-microphone-2")));
        QCOMPARE(controls->microphoneSelect()->selectedId(), QStringLiteral("scripted-microphone-2"));
        QCOMPARE(world.preferences->values, before);
        controls->selectAudioOutput(ScriptedMediaDevices::standardDevices().last());
        controls->selectVideoInput(ScriptedMediaDevices::standardDevices().first());
        // One action came from the menu and two from the direct calls, which makes three. Waiting
        // for them keeps the log checks from running too early.
        QTRY_COMPARE(finished.size(), 3);
        QVERIFY(world.called(QStringLiteral("audio output scripted-speaker-1")));
        QVERIFY(world.called(QStringLiteral("video input scripted-camera-1")));
        QCOMPARE(world.preferences->values, before);
    }

    // A choice the room refuses is logged and reported there; the controls go on working.
    void aRefusedDeviceChoiceEndsAtTheControl()
    {
        auto reports = std::make_shared<UncaughtReporter>();
        // The reporter is set for the whole process, so the test takes it away again at its end.
        setErrorReporter(reports);
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        RoomControls *controls = page->stage()->controls();
        world.factory->failAt(ScriptedStep::switchDevice, QStringLiteral("device gone"));
        world.factory->failAt(ScriptedStep::stopScreenShare, QStringLiteral("not sharing"));
        QSignalSpy finished(controls, &RoomControls::actionFinished);
        controls->selectAudioInput(ScriptedMediaDevices::standardDevices()[3]);
        controls->disableScreenShare();
        // actionFinished is sent for a failed action as well, which is what lets the test wait for
        // two failures.
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(reports->contexts.size(), 2);
        QVERIFY(world.errors.join(u'\n').contains(QLatin1String("RoomControls: selecting the microphone failed: ")));
        // The refused microphone must not show as the selected one; the selection stays empty.
        QCOMPARE(controls->microphoneSelect()->selectedId(), QString());
        QTest::mouseClick(controls->microphoneSelect()->toggleButton(), Qt::LeftButton);
        QTRY_VERIFY(world.called(QStringLiteral("microphone on")));
        QTRY_VERIFY(controls->microphoneSelect()->active());
        QCOMPARE(controls->microphoneSelect()->toggleButton()->accessibleName(), QStringLiteral("Mute microphone"));
        setErrorReporter(nullptr);
    }

    // The camera switch restarts the camera with the other facing and remembers it.
    void theCameraSwitchRestartsWithTheOtherFacing()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        RoomControls *controls = page->stage()->controls();
        // Without a camera there is nothing to restart.
        QTest::mouseClick(controls->cameraSwitch(), Qt::LeftButton);
        // A while for a restart that should never come.
        QTest::qWait(20);
        QVERIFY(!world.factory->calls().join(u'\n').contains(QLatin1String("restart camera")));
        // The camera is switched on now, so the next click on the switch has a track to restart.
        QTest::mouseClick(controls->cameraSelect()->toggleButton(), Qt::LeftButton);
        QTRY_VERIFY(controls->cameraSelect()->active());
        QCOMPARE(controls->cameraSwitch()->shownIcon(), AppIcon::cameraFront);
        QTest::mouseClick(controls->cameraSwitch(), Qt::LeftButton);
        // The controls start with the front camera, so the first switch asks for the back one and
        // the icon changes with it.
        QTRY_VERIFY(!controls->frontCamera());
        QVERIFY(world.called(QStringLiteral("restart camera back")));
        QCOMPARE(controls->cameraSwitch()->shownIcon(), AppIcon::cameraRear);
        // The facing must change only after a successful restart. With this one failing, the
        // controls stay on the back camera, which is still the one in use.
        world.factory->failAt(ScriptedStep::restartCamera, QStringLiteral("busy"));
        QTest::mouseClick(controls->cameraSwitch(), Qt::LeftButton);
        QTRY_VERIFY(world.errors.join(u'\n').contains(QLatin1String("could not restart track: busy")));
        QVERIFY(!controls->frontCamera());
        QCOMPARE(controls->cameraSwitch()->accessibleName(), QStringLiteral("Toggle camera"));
    }

    // A cancelled picker changes nothing; a chosen source publishes a 1920 × 1080 share at 15
    // frames a second at most, and the local thumbnail shows the shared screen.
    void theScreenShareGoesThroughThePicker()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        RoomControls *controls = page->stage()->controls();
        QSignalSpy finished(controls, &RoomControls::actionFinished);
        QCOMPARE(controls->screenShareButton()->accessibleName(), QStringLiteral("Share screen"));
        QTest::mouseClick(controls->screenShareButton(), Qt::LeftButton);
        // No answer has been set yet, so the picker comes back cancelled. The action still
        // finishes, after one pick and with nothing published.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(world.picks, 1);
        QCOMPARE(world.offeredWindows.size(), 2);
        QVERIFY(world.offeredWindows[0].isWindow);
        QVERIFY(!world.factory->calls().join(u'\n').contains(QLatin1String("publish screen share")));
        QVERIFY(!controls->screenShareButton()->active());

        // From here the picker answers with this window, and its id has to turn up in the publish
        // call.
        world.pickAnswer = ScreenSource{QStringLiteral("window-1"), QStringLiteral("Scripted Window"), true};
        QTest::mouseClick(controls->screenShareButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 2);
        QVERIFY(world.called(QStringLiteral("publish screen share window-1 1920x1080 fps=15 encoding=15/2500000")));
        QTRY_VERIFY(controls->screenShareButton()->active());
        QCOMPARE(controls->screenShareButton()->accessibleName(), QStringLiteral("Stop sharing screen"));
        // While the screen is shared it is the only local entry in the column; the plain local
        // tile returns once the sharing stops.
        QTRY_COMPARE(identities(page->stage()->thumbnailTiles()), QStringList{QStringLiteral("local/screen")});
        QTest::mouseClick(controls->screenShareButton(), Qt::LeftButton);
        QTRY_VERIFY(!controls->screenShareButton()->active());
        QTRY_COMPARE(identities(page->stage()->thumbnailTiles()), QStringList{QStringLiteral("local")});
    }

    // The picker lists Qt's screens and the client's windows; Share waits for a choice.
    void thePickerOffersScreensAndWindows()
    {
        const QList<ScreenSource> windows{{QStringLiteral("window-1"), QStringLiteral("Editor"), true}};
        ScreenSourcePicker picker(ScreenSourcePicker::qtScreens(), windows);
        QVERIFY(!ScreenSourcePicker::qtScreens().isEmpty());
        QVERIFY(ScreenSourcePicker::qtScreens()[0].id.startsWith(QLatin1String("screen:")));
        // One button for each screen and one for the window, which comes last.
        QCOMPARE(picker.sourceButtons().size(), ScreenSourcePicker::qtScreens().size() + 1);
        QVERIFY(!picker.shareButton()->isEnabled());
        QCOMPARE(picker.accessibleName(), QStringLiteral("Choose what to share"));
        picker.sourceButtons().last()->click();
        QVERIFY(picker.shareButton()->isEnabled());
        QCOMPARE(picker.chosen()->id, QStringLiteral("window-1"));
        // Without windows there is nothing to switch between, so the tabs are hidden. The picker
        // is not shown here and isVisible() would be false in any case, which is why isHidden() is
        // asked.
        ScreenSourcePicker screensOnly(ScreenSourcePicker::qtScreens(), {});
        QVERIFY(screensOnly.tabs()->isHidden());
    }

    // Leaving from the stage asks first and closes the page only when confirmed.
    void leavingFromTheStageAsks()
    {
        RoomWorld world;
        LiveRoomPage *page = openRoom(world);
        QVERIFY(page);
        RoomControls *controls = page->stage()->controls();
        QCOMPARE(controls->leaveButton()->accessibleName(), QStringLiteral("Leave call"));
        // The world answers in place of a dialog: no at first, then yes. The count of
        // confirmations shows that both clicks asked.
        world.confirmAnswer = false;
        QTest::mouseClick(controls->leaveButton(), Qt::LeftButton);
        QTRY_COMPARE(world.confirmations, 1);
        // A while for a leave that should never come.
        QTest::qWait(20);
        QCOMPARE(world.liveKit->state().status, LiveKitStatus::connected);
        QCOMPARE(world.router->path(), QStringLiteral("/room"));
        world.confirmAnswer = true;
        QTest::mouseClick(controls->leaveButton(), Qt::LeftButton);
        // The confirmed leave pops the page, so the page and controls pointers must not be used
        // from here on; the checks read the world instead.
        QTRY_COMPARE(world.liveKit->state().status, LiveKitStatus::disconnected);
        QCOMPARE(world.confirmations, 2);
        // Popped: the page and its controls have gone.
        QCOMPARE(world.router->path(), QStringLiteral("/"));
    }

    // The side bar's controls: a round item collapsed, a card expanded; both open the room page
    // (again, over one already shown); leaving asks nothing and keeps the page.
    void theSideBarControls()
    {
        RoomWorld world;
        // Built before the join, so the round item has to appear by following the room's state and
        // not just by being created at the right time.
        SidebarRoomControls controls(world.liveKit, world.router.get());
        // With this attribute the widget counts as visible, so isVisible() can be checked, while
        // no window reaches the screen.
        controls.setAttribute(Qt::WA_DontShowOnScreen);
        controls.resize(80, 80);
        controls.show();
        QVERIFY(!controls.roundItem()->isVisible());
        QVERIFY(world.join());
        QTRY_VERIFY(controls.roundItem()->isVisible());
        QCOMPARE(controls.roundItem()->toolTip(), QStringLiteral("Live Match Room"));
        QTest::mouseClick(controls.roundItem(), Qt::LeftButton);
        // The whole location is compared, so that the fast=true query is checked along with the
        // path.
        QCOMPARE(world.router->location(), QStringLiteral("/room?fast=true"));
        QCOMPARE(roomPage(world)->body(), LiveRoomPage::Body::stage);

        controls.resize(240, 120);
        controls.setExpanded(true);
        QVERIFY(!controls.roundItem()->isVisible());
        QVERIFY(controls.openRow()->isVisible());
        // The room page is already on top and the click pushes a second one. The pop below shows
        // this, because the same location is still there afterwards.
        QTest::mouseClick(controls.openRow(), Qt::LeftButton);
        QCOMPARE(world.router->location(), QStringLiteral("/room?fast=true"));
        QVERIFY(world.router->canPop());
        world.router->pop();
        QCOMPARE(world.router->location(), QStringLiteral("/room?fast=true"));

        QCOMPARE(controls.microphoneButton()->accessibleName(), QStringLiteral("Unmute microphone"));
        QCOMPARE(controls.microphoneButton()->icon(), AppIcon::micOff);
        QSignalSpy switched(&controls, &SidebarRoomControls::switchFinished);
        QTest::mouseClick(controls.microphoneButton(), Qt::LeftButton);
        // switchFinished marks the end of the asynchronous switch. The button's name is compared
        // only after the controls report the microphone as on.
        QTRY_COMPARE(switched.size(), 1);
        QVERIFY(world.called(QStringLiteral("microphone on")));
        QTRY_VERIFY(controls.microphoneOn());
        QCOMPARE(controls.microphoneButton()->accessibleName(), QStringLiteral("Mute microphone"));

        // Unlike the stage's leave button, this one asks for no confirmation and pops nothing, so
        // the page stays and shows the new status.
        QTest::mouseClick(controls.leaveButton(), Qt::LeftButton);
        QTRY_COMPARE(world.liveKit->state().status, LiveKitStatus::disconnected);
        QCOMPARE(world.confirmations, 0);
        QCOMPARE(world.router->location(), QStringLiteral("/room?fast=true"));
        QCOMPARE(roomPage(world)->message()->text(), QStringLiteral("Disconnected"));
    }

    // A switch the room refuses is logged and reported; the controls stay usable.
    void aRefusedSideBarSwitchEndsThere()
    {
        auto reports = std::make_shared<UncaughtReporter>();
        setErrorReporter(reports);
        RoomWorld world;
        QVERIFY(world.join());
        SidebarRoomControls controls(world.liveKit, world.router.get());
        world.factory->failAt(ScriptedStep::setCamera, QStringLiteral("camera busy"));
        QSignalSpy switched(&controls, &SidebarRoomControls::switchFinished);
        // The toggle is called directly because the controls are not shown in this test.
        controls.toggleCamera();
        QTRY_COMPARE(switched.size(), 1);
        QCOMPARE(reports->contexts.size(), 1);
        QVERIFY(world.errors.join(u'\n').contains(QLatin1String("SidebarRoomControls: switching the camera failed: ")));
        QVERIFY(!controls.cameraOn());
        // The failure set above is lifted first; the same controls must then be able to switch the
        // camera on, with nothing left over from the refused try.
        world.factory->succeedAt(ScriptedStep::setCamera);
        controls.toggleCamera();
        QTRY_VERIFY(controls.cameraOn());
        setErrorReporter(nullptr);
    }
};

QTEST_MAIN(TestLiveRoom)
#include "test_live_room.moc"
