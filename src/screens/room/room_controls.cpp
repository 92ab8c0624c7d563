/*
 * Runs the bar of call controls: microphone, audio output, camera, camera facing, screen share and
 * leaving. The room holds the truth: refresh reads the local participant and the chosen devices
 * from it, sets the on and off flags and passes them to the buttons. A click calls the room
 * according to those flags and changes none of them; the callback built by answer runs refresh
 * when the room replies. Device lists come in separately through onDevicesChanged and decide which
 * variant of a button is visible. Sharing the screen and leaving are coroutines, because they wait
 * for the user.
 */
#include "screens/room/room_controls.h"

#include "blocs/room/live_kit_bloc.h"
#include "components/i18n/language_follower.h"
#include "components/layout/flow_layout.h"
#include "components/style/app_style.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "room/media_devices.h"
#include "room/room_call.h"
#include "router/router.h"
#include "screens/room/audio_output_selector.h"
#include "screens/room/device_select_button.h"
#include "screens/room/leave_call_button.h"
#include "screens/room/room_control_button.h"
#include "screens/room/room_failure.h"
#include "screens/room/room_paint.h"
#include "screens/room/room_style.h"

#include <QPainter>
#include <QPointer>

namespace {

QString prefix()
{
    return QStringLiteral("RoomControls: ");
}

constexpr int kGlowBlur = 12;
constexpr int kLeaveGlowBlur = 16;

// Gives the first publication of the kind, from any source when none is named, or null. The
// pointer points into the participant passed in, so the caller has to keep that optional alive
// while using it.
const TrackPublication *firstOf(const std::optional<RoomParticipant> &participant, TrackKind kind,
                                std::optional<TrackSource> source = std::nullopt)
{
    if (!participant)
        return nullptr;
    for (const TrackPublication &publication : participant->publications) {
        if (publication.kind == kind && (!source || publication.source == *source))
            return &publication;
    }
    return nullptr;
}

} // namespace

RoomControls::RoomControls(RoomViewContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_microphone(new RoomControlButton(roomstyle::colour::greenAccent, AppIcon::mic, AppIcon::micOff, this))
    , m_microphoneSelect(new DeviceSelectButton(roomstyle::colour::greenAccent, AppIcon::mic, AppIcon::micOff, this))
    , m_output(new AudioOutputSelector(this))
    , m_camera(new RoomControlButton(roomstyle::colour::purpleAccent, AppIcon::videocam, AppIcon::videocamOff, this))
    , m_cameraSelect(
          new DeviceSelectButton(roomstyle::colour::purpleAccent, AppIcon::videocam, AppIcon::videocamOff, this))
    , m_switch(new RoomControlButton(roomstyle::colour::accentBlue, AppIcon::cameraFront, AppIcon::cameraFront, this))
    , m_screen(new RoomControlButton(roomstyle::colour::orangeAccent, AppIcon::monitor, AppIcon::monitor, this))
    , m_leave(new LeaveCallButton(this))
{
    setObjectName(QStringLiteral("roomControls"));
    m_microphone->setObjectName(QStringLiteral("roomMicrophone"));
    m_microphoneSelect->setObjectName(QStringLiteral("roomMicrophoneSelect"));
    m_camera->setObjectName(QStringLiteral("roomCamera"));
    m_cameraSelect->setObjectName(QStringLiteral("roomCameraSelect"));
    m_switch->setObjectName(QStringLiteral("roomCameraSwitch"));
    m_screen->setObjectName(QStringLiteral("roomScreenShare"));

    auto *row = new FlowLayout(this, style::spacing::xs, style::spacing::xs);
    row->setCentred(true);
    row->setContentsMargins(style::spacing::ml, style::spacing::ml, style::spacing::ml, style::spacing::ml);
    for (QWidget *item : std::initializer_list<QWidget *>{m_microphone, m_microphoneSelect, m_output, m_camera,
                                                          m_cameraSelect, m_switch, m_screen, m_leave})
        row->addWidget(item);

    // The flags are read at the click, not when the lambda is made, so the click reverses the
    // state last seen by refresh. The plain button and the device selector share the action, as
    // they stand in for each other.
    const auto microphone = [this] { m_microphoneOn ? disableAudio() : enableAudio(); };
    const auto camera = [this] { m_cameraOn ? disableVideo() : enableVideo(); };
    connect(m_microphone, &QAbstractButton::clicked, this, microphone);
    connect(m_microphoneSelect, &DeviceSelectButton::toggled, this, microphone);
    connect(m_microphoneSelect, &DeviceSelectButton::deviceChosen, this, &RoomControls::selectAudioInput);
    connect(m_output, &AudioOutputSelector::deviceChosen, this, &RoomControls::selectAudioOutput);
    connect(m_camera, &QAbstractButton::clicked, this, camera);
    connect(m_cameraSelect, &DeviceSelectButton::toggled, this, camera);
    connect(m_cameraSelect, &DeviceSelectButton::deviceChosen, this, &RoomControls::selectVideoInput);
    connect(m_switch, &QAbstractButton::clicked, this, &RoomControls::toggleCamera);
    connect(m_screen, &QAbstractButton::clicked, this,
            [this] { m_sharing ? disableScreenShare() : enableScreenShare(); });
    connect(m_leave, &QAbstractButton::clicked, this, &RoomControls::leaveCall);

    if (m_context.devices) {
        // Connected and watching before the first listing starts, so a device plugged in during
        // the listing is still reported.
        connect(m_context.devices.get(), &MediaDevices::devicesChanged, this, &RoomControls::onDevicesChanged);
        m_context.devices->watchChanges();
        spawn(enumerateDevices(), QStringLiteral("RoomControls"));
    }
    followLanguage(this, [this] { retranslate(); });
    refresh();
}

QCoro::Task<> RoomControls::enumerateDevices()
{
    const AliveCheck alive(this);
    // The copy keeps the devices object alive while enumerate is running, even if the controls are
    // deleted meanwhile.
    const std::shared_ptr<MediaDevices> devices = m_context.devices;
    const MediaDeviceList list = co_await devices->enumerate();
    if (!alive)
        co_return;
    // The first listing takes the same path as a later change, so both replace the lists in the
    // same way.
    onDevicesChanged(list);
}

void RoomControls::onDevicesChanged(const MediaDeviceList &devices)
{
    // Each call brings the full list, so the old entries are dropped first and an unplugged device
    // disappears. Devices of no known kind are left out.
    m_audioInputs.clear();
    m_audioOutputs.clear();
    m_videoInputs.clear();
    for (const MediaDevice &device : devices) {
        if (device.isAudioInput())
            m_audioInputs.append(device);
        else if (device.isAudioOutput())
            m_audioOutputs.append(device);
        else if (device.isVideoInput())
            m_videoInputs.append(device);
    }
    refresh();
}

void RoomControls::setRoom(std::shared_ptr<RoomClient> room)
{
    // Null is allowed and means no call: refresh then shows everything as off and the actions do
    // nothing.
    m_room = std::move(room);
    refresh();
}

void RoomControls::refresh()
{
    // Held in a local variable because the three pointers below point into it.
    const std::optional<RoomParticipant> local = m_room ? m_room->localParticipant() : std::nullopt;
    const TrackPublication *audio = firstOf(local, TrackKind::audio);
    const TrackPublication *camera = firstOf(local, TrackKind::video, TrackSource::camera);
    const TrackPublication *screen = firstOf(local, TrackKind::video, TrackSource::screenShare);
    // A missing publication and a muted one both count as off. The same rule serves the camera and
    // the screen share.
    m_microphoneOn = audio && !audio->muted;
    m_cameraOn = camera && !camera->muted;
    m_sharing = screen && !screen->muted;

    const bool microphones = !m_audioInputs.isEmpty();
    // Exactly one of the pair is visible: the selector once an input is known, the plain button
    // while none is. Both get the state, so the one that takes over already shows the right one.
    m_microphone->setVisible(!microphones);
    m_microphoneSelect->setVisible(microphones);
    m_microphone->setActive(m_microphoneOn);
    m_microphoneSelect->setActive(m_microphoneOn);
    m_microphoneSelect->setDevices(m_audioInputs, m_room ? m_room->selectedAudioInput() : QString());
    // The output has no plain counterpart, so it disappears when there is nothing to choose from.
    m_output->setVisible(!m_audioOutputs.isEmpty());
    m_output->setDevices(m_audioOutputs, m_room ? m_room->selectedAudioOutput() : QString());
    const bool cameras = !m_videoInputs.isEmpty();
    m_camera->setVisible(!cameras);
    m_cameraSelect->setVisible(cameras);
    m_camera->setActive(m_cameraOn);
    m_cameraSelect->setActive(m_cameraOn);
    m_cameraSelect->setDevices(m_videoInputs, m_room ? m_room->selectedVideoInput() : QString());
    const AppIcon facing = m_front ? AppIcon::cameraFront : AppIcon::cameraRear;
    m_switch->setIcons(facing, facing);
    m_screen->setActive(m_sharing);
    // The tooltips name the action the next click performs, so they have to be set again once the
    // flags have changed.
    retranslate();
    update();
}

void RoomControls::retranslate()
{
    const auto texts = appTexts().liveRoom().controls();
    const QString microphone = m_microphoneOn ? texts.muteMic() : texts.unmuteMic();
    m_microphone->setDescription(microphone);
    m_microphoneSelect->setDescription(microphone);
    const QString camera = m_cameraOn ? texts.disableCam() : texts.enableCam();
    m_camera->setDescription(camera);
    m_cameraSelect->setDescription(camera);
    m_switch->setDescription(texts.toggleCam());
    m_screen->setDescription(m_sharing ? texts.stopScreenShare() : texts.shareScreen());
}

RoomDone RoomControls::answer(QString failureContext, bool report)
{
    // The room may reply after the controls are gone, so the callback holds a guarded pointer and
    // checks it before touching them.
    QPointer<RoomControls> self(this);
    const RoomDone failed
        = report ? roomfailure::reporting(prefix() + failureContext) : roomfailure::logging(prefix() + failureContext);
    return [self, failed](const QString &error) {
        // Runs before the check on self, so a failure is still handled when the controls no longer
        // exist. Which handler it is was settled by report: the calls that turn the microphone or
        // camera on and off and the one that publishes a share pass false for logging, the device
        // choices and stopping a share pass true for reporting.
        failed(error);
        if (!self)
            return;
        // Runs after a failure too, so the buttons go back to what the room says and not to what
        // was asked for.
        self->refresh();
        emit self->actionFinished();
    };
}

void RoomControls::enableAudio()
{
    // m_microphoneOn is left alone here; it changes when the reply brings refresh. The other on
    // and off actions work the same way.
    if (m_room)
        m_room->setMicrophoneEnabled(true, answer(QStringLiteral("Error enabling audio: "), false));
}

void RoomControls::disableAudio()
{
    if (m_room)
        m_room->setMicrophoneEnabled(false, answer(QStringLiteral("Error disabling audio: "), false));
}

void RoomControls::enableVideo()
{
    if (m_room)
        m_room->setCameraEnabled(true, answer(QStringLiteral("Error enabling video: "), false));
}

void RoomControls::disableVideo()
{
    if (m_room)
        m_room->setCameraEnabled(false, answer(QStringLiteral("Error disabling video: "), false));
}

void RoomControls::selectAudioInput(const MediaDevice &device)
{
    // The choice is not stored here: refresh reads the selected device back from the room, so a
    // failed switch leaves the old one marked.
    if (m_room)
        m_room->switchAudioInput(device.deviceId, answer(QStringLiteral("selecting the microphone failed: "), true));
}

void RoomControls::selectAudioOutput(const MediaDevice &device)
{
    if (m_room)
        m_room->switchAudioOutput(device.deviceId, answer(QStringLiteral("selecting the audio output failed: "), true));
}

void RoomControls::selectVideoInput(const MediaDevice &device)
{
    if (m_room)
        m_room->switchVideoInput(device.deviceId, answer(QStringLiteral("selecting the camera failed: "), true));
}

void RoomControls::toggleCamera()
{
    // With no room the participant is empty and firstOf gives null, so the check below also guards
    // the use of m_room further down.
    const std::optional<RoomParticipant> local = m_room ? m_room->localParticipant() : std::nullopt;
    // A local publication always has its track; without a video one there is nothing to restart.
    if (!firstOf(local, TrackKind::video))
        return;
    const bool front = !m_front;
    QPointer<RoomControls> self(this);
    // The new facing is stored only on success. If m_front is true and the restart to false fails,
    // it stays true and the next click asks for false again.
    m_room->restartCamera(front, [self, front](const QString &error) {
        if (!error.isEmpty()) {
            appLog().error(prefix() + QStringLiteral("could not restart track: ") + error);
        } else if (self) {
            // A desktop keeps the facing it asked for, whatever the camera is.
            self->m_front = front;
            self->refresh();
        }
        if (self)
            emit self->actionFinished();
    });
}

void RoomControls::enableScreenShare()
{
    spawn(shareScreen(), QStringLiteral("RoomControls"));
}

QCoro::Task<> RoomControls::shareScreen()
{
    const AliveCheck alive(this);
    // The whole course works on this copy, so the windows are listed and the share published in
    // the same room even if setRoom is called while the user is choosing.
    const std::shared_ptr<RoomClient> room = m_room;
    const auto pick = m_context.pickSource;
    if (!room || !pick)
        co_return;
    QList<ScreenSource> windows;
    // awaitDone lets the coroutine wait for a callback. windows lives in the coroutine, which is
    // suspended until done is called, so the reference holds while the list is filled; that is why
    // done comes last.
    auto listing = roomcall::awaitDone([room, &windows](RoomDone done) {
        room->screenSources([&windows, done](const QList<ScreenSource> &sources, const QString &error) {
            // Only the windows are kept from the room's list, and the picker is handed just these.
            for (const ScreenSource &source : sources) {
                if (source.isWindow)
                    windows.append(source);
            }
            done(error);
        });
    });
    const QString listError = co_await listing;
    // Checked after each wait and before the next use of this, which is handed to the picker
    // below.
    if (!alive)
        co_return;
    // The screens still come from Qt: a client that cannot list its windows offers none.
    if (!listError.isEmpty())
        appLog().warning(prefix() + QStringLiteral("listing the windows to share failed: ") + listError);
    auto picking = pick(this, windows);
    const std::optional<ScreenSource> chosen = co_await std::move(picking);
    if (!alive)
        co_return;
    // An empty choice means the user backed out. Nothing in the room has changed, so no refresh is
    // needed, but actionFinished still goes out.
    if (!chosen) {
        appLog().info(prefix() + QStringLiteral("cancelled screenshare"));
        emit actionFinished();
        co_return;
    }
    appLog().info(prefix() + QStringLiteral("DesktopCapturerSource: ") + chosen->id);
    ScreenShareTrackOptions options;
    options.sourceId = chosen->id;
    // Success shows up through answer: its refresh finds the screen share publication and sets
    // m_sharing, which turns the next click into a stop.
    room->publishScreenShare(options, answer(QStringLiteral("could not publish video: "), false));
}

void RoomControls::disableScreenShare()
{
    if (m_room)
        m_room->setScreenShareEnabled(false, {}, answer(QStringLiteral("stopping the screen share failed: "), true));
}

void RoomControls::leaveCall()
{
    spawn(confirmLeave(), QStringLiteral("RoomControls"));
}

QCoro::Task<> RoomControls::confirmLeave()
{
    const AliveCheck alive(this);
    // Copied so that the function outlives the controls if they are deleted while the question is
    // open.
    const auto confirm = m_context.confirmLeave;
    if (!confirm)
        co_return;
    auto asking = confirm(this);
    const std::optional<bool> answer = co_await std::move(asking);
    // An empty answer and a plain no both stop here. So does a yes given after the controls were
    // hidden, which keeps a late answer from popping the router.
    if (!alive || answer != true || !isVisible())
        co_return;
    // The disconnect is added before the page is popped. Either part may be absent from the
    // context and is then skipped.
    if (m_context.liveKit)
        m_context.liveKit->add(LiveKitDisconnectEvent{});
    if (m_context.router)
        m_context.router->pop();
    emit actionFinished();
}

void RoomControls::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A parent is painted before its children, so the glows end up behind the buttons. Hidden
    // buttons are skipped, or the hidden one of a pair could leave a glow at its old place.
    for (RoomControlButton *button : {m_microphone, m_camera, m_switch, m_screen}) {
        if (button->isVisible())
            roompaint::paintGlow(painter, QRectF(button->geometry()), button->width() / 2.0, button->glowColour(),
                                 kGlowBlur);
    }
    // The selectors take half their height as the radius where the round buttons above take half
    // their width, so a selector that is wider than high still gets fully rounded ends.
    for (DeviceSelectButton *button : {m_microphoneSelect, m_cameraSelect}) {
        if (button->isVisible())
            roompaint::paintGlow(painter, QRectF(button->geometry()), button->height() / 2.0, button->glowColour(),
                                 kGlowBlur);
    }
    // Nothing here hides the leave button, so its glow needs no check; it spreads wider than the
    // others, 16 against 12.
    roompaint::paintGlow(painter, QRectF(m_leave->geometry()), m_leave->width() / 2.0, m_leave->glowColour(),
                         kLeaveGlowBlur);
}
