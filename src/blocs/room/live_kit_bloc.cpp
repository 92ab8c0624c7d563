/*
 * Joins and leaves a call room, with coroutines waiting on the room client's callbacks. A join
 * starts the local tracks that the preferences turn on, makes the room and publishes it, prepares
 * and connects it, then asks for a sort that builds the participant list. Room events ask for
 * further sorts, and a connected room that ends by itself asks for a leave. Joins and leaves share
 * m_generation: each takes a new number, and a run that finds another number after a wait no
 * longer touches the state, a join first releasing what it made.
 */
#include "blocs/room/live_kit_bloc.h"

#include "blocs/room/media_preference_keys.h"
#include "blocs/room/media_settings_bloc.h"
#include "platform/app_log.h"
#include "platform/settings_preferences_store.h"
#include "room/room_call.h"
#include "room/room_sources.h"

#include <QPointer>

#include <stdexcept>

namespace {

QString prefix()
{
    return QStringLiteral("LiveKitBloc: ");
}

void logError(const QString &text)
{
    appLog().error(prefix() + text);
}

void logInfo(const QString &text)
{
    appLog().info(prefix() + text);
}

void logDebug(const QString &text)
{
    appLog().debug(prefix() + text);
}

// A join step that failed; its text is what the log says.
class JoinFailed final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Null is accepted, since a call may have no microphone or no camera track.
void stopTrack(const std::shared_ptr<LocalTrack> &track)
{
    if (track)
        track->stop();
}

// What a join made and will not use: its tracks stop, and its room is left when it got
// connected or freed when it never did.
void release(const std::shared_ptr<LocalTrack> &microphone, const std::shared_ptr<LocalTrack> &camera,
             const std::shared_ptr<RoomClient> &room, bool connected)
{
    stopTrack(microphone);
    stopTrack(camera);
    if (!room)
        return;
    if (connected) {
        // The callback's own copy of the pointer keeps the room alive while the callback is held,
        // though the caller may already have dropped its own.
        room->disconnect([room](const QString &error) {
            if (!error.isEmpty())
                logError(QStringLiteral("leaving a superseded room failed: ") + error);
        });
    } else {
        room->dispose();
    }
}

} // namespace

QString liveKitStatusText(LiveKitStatus status)
{
    switch (status) {
    case LiveKitStatus::initial: return QStringLiteral("LiveKitStatus.initial");
    case LiveKitStatus::disconnected: return QStringLiteral("LiveKitStatus.disconnected");
    case LiveKitStatus::connecting: return QStringLiteral("LiveKitStatus.connecting");
    case LiveKitStatus::connected: return QStringLiteral("LiveKitStatus.connected");
    case LiveKitStatus::error: return QStringLiteral("LiveKitStatus.error");
    }
    // Reached by a value that no case names. With no default in the switch, a compiler can warn
    // about an enumerator left out.
    return QStringLiteral("LiveKitStatus.initial");
}

// A field left unset in the change keeps its present value, so {.status = connecting} alone keeps
// room, tracks and participants. A null pointer also means no change, so this cannot clear the
// room: a failed join resets it by hand and a leave starts from a fresh state.
LiveKitState LiveKitState::copyWith(LiveKitStateChange change) const
{
    LiveKitState next = *this;
    if (change.room)
        next.room = std::move(change.room);
    if (change.listener)
        next.listener = std::move(change.listener);
    // Tests whether a list was given, not whether it has rows: an empty list does replace the old
    // one.
    if (change.participantTracks)
        next.participantTracks = std::move(*change.participantTracks);
    if (change.localAudioTrack)
        next.localAudioTrack = std::move(change.localAudioTrack);
    if (change.localVideoTrack)
        next.localVideoTrack = std::move(change.localVideoTrack);
    if (change.status)
        next.status = *change.status;
    return next;
}

LiveKitBloc::LiveKitBloc(MediaSettingsSource mediaSettings, RoomClientsSource roomClients,
                         std::shared_ptr<PreferencesStore> preferences)
    : Bloc(QStringLiteral("LiveKitBloc"), LiveKitState{})
    , m_mediaSettingsSource(std::move(mediaSettings))
    , m_roomClientsSource(std::move(roomClients))
    , m_preferences(std::move(preferences))
{
    if (!m_roomClientsSource)
        m_roomClientsSource = [] { return roomsources::makeRoomClients(); };
    // Connect and disconnect are registered separately, and a leave may come while a join waits.
    // The handlers settle that between themselves through m_generation.
    on<LiveKitConnectEvent>(&LiveKitBloc::onConnect, EventMode::droppable);
    on<LiveKitSortParticipantsEvent>(&LiveKitBloc::onSortParticipants, EventMode::droppable);
    on<LiveKitDisconnectEvent>(&LiveKitBloc::onDisconnect, EventMode::droppable);
}

// A null bloc is accepted: mediaSettings() then returns null and a join goes on without chosen
// devices.
LiveKitBloc::LiveKitBloc(std::shared_ptr<MediaSettingsBloc> mediaSettings)
    : LiveKitBloc([mediaSettings] { return mediaSettings; })
{
}

LiveKitBloc::~LiveKitBloc()
{
    const LiveKitState &current = state();
    // Passing true asks for a disconnect rather than a dispose. Nothing waits for its answer, and
    // the callback holds the room but not this object, so it may run after the bloc is gone.
    release(current.localAudioTrack, current.localVideoTrack, current.room, true);
}

std::shared_ptr<MediaSettingsBloc> LiveKitBloc::mediaSettings()
{
    // A null result is not remembered: the next call asks the source again.
    if (!m_mediaSettings && m_mediaSettingsSource)
        m_mediaSettings = m_mediaSettingsSource();
    return m_mediaSettings;
}

RoomClientFactory *LiveKitBloc::roomClients()
{
    // Unlike the media settings, the source is asked once. The flag is set before the call, so
    // after a null result or an exception each later join finds no factory and fails. The returned
    // pointer stays owned by m_roomClients.
    if (!m_roomClientsTried) {
        m_roomClientsTried = true;
        m_roomClients = m_roomClientsSource();
    }
    return m_roomClients.get();
}

PreferencesStore &LiveKitBloc::preferences()
{
    if (!m_preferences)
        m_preferences = std::make_shared<SettingsPreferencesStore>();
    return *m_preferences;
}

QCoro::Task<> LiveKitBloc::onConnect(LiveKitConnectEvent event, Emitter out)
{
    // Makes older runs stale. If this join takes 5 and a leave comes during a wait, the leave
    // makes it 6; the join then sees 6 instead of 5, releases its tracks and room and stops
    // without touching the state.
    const quint64 join = ++m_generation;
    // Asked after every wait, before anything else: the holder may be gone, or a leave may
    // have come.
    const auto superseded = [this, &out, join] { return !out.isActive() || m_generation != join; };
    // Declared outside the try so that the failure path can release whatever had been made by
    // then; those still null are skipped.
    std::shared_ptr<LocalTrack> microphone;
    std::shared_ptr<LocalTrack> camera;
    std::shared_ptr<RoomClient> room;
    QString failure;
    try {
        out(state().copyWith({.status = LiveKitStatus::connecting}));
        // A preference that was never stored counts as off, so the join then makes no such track.
        const bool videoOn = preferences().readBool(QLatin1String(mediakeys::enableVideo)).value_or(false);
        const bool audioOn = preferences().readBool(QLatin1String(mediakeys::enableAudio)).value_or(false);
        QString audioDeviceId;
        QString videoDeviceId;
        if (const std::shared_ptr<MediaSettingsBloc> media = mediaSettings()) {
            const MediaSettingsState &settings = media->state();
            if (settings.audioDevice)
                audioDeviceId = settings.audioDevice->deviceId;
            if (settings.videoDevice)
                videoDeviceId = settings.videoDevice->deviceId;
        }
        // Checked before any capture starts, so this failure has nothing to release. JoinFailed is
        // caught at the end of this same coroutine and becomes the error status.
        RoomClientFactory *clients = roomClients();
        if (!clients)
            throw JoinFailed("this build has no room client");

        if (audioOn) {
            AudioCaptureOptions capture;
            capture.deviceId = audioDeviceId;
            QString error;
            // Sound is optional to the join: a track that cannot be created or started is logged,
            // and the room is entered all the same. The camera below follows the same rule.
            microphone = clients->createMicrophoneTrack(capture, &error);
            if (!microphone) {
                logError(QStringLiteral("Failed to create audio track: ") + error);
            } else {
                auto starting
                    = roomcall::awaitDone([microphone](RoomDone done) { microphone->start(std::move(done)); });
                // The callback's text is the result of the wait; an empty one means success.
                const QString startError = co_await starting;
                if (superseded()) {
                    release(microphone, camera, room, false);
                    co_return;
                }
                if (!startError.isEmpty())
                    logError(QStringLiteral("Failed to create audio track: ") + startError);
            }
        }
        if (videoOn) {
            CameraCaptureOptions capture;
            capture.deviceId = videoDeviceId;
            QString error;
            camera = clients->createCameraTrack(capture, &error);
            if (!camera) {
                logError(QStringLiteral("Failed to create video track: ") + error);
            } else {
                auto starting = roomcall::awaitDone([camera](RoomDone done) { camera->start(std::move(done)); });
                const QString startError = co_await starting;
                if (superseded()) {
                    // The microphone may already be capturing by now, so giving up here has to
                    // stop both tracks.
                    release(microphone, camera, room, false);
                    co_return;
                }
                if (!startError.isEmpty())
                    logError(QStringLiteral("Failed to create video track: ") + startError);
            }
        }

        QString roomError;
        room = clients->createRoom(RoomSettings{}, &roomError);
        if (!room)
            throw JoinFailed(("the room could not be made: " + roomError).toStdString());
        const std::shared_ptr<RoomEventListener> listener = room->createListener();
        // Published before it is connected, so a leave that comes during the next two waits finds
        // the room in the state and can disconnect it.
        out(state().copyWith({.room = room, .listener = listener, .status = LiveKitStatus::connecting}));
        // The handler is in place before the connection is prepared, so events raised while
        // connecting are heard.
        listenRoomEvents(*listener, room);

        const QString url = event.options.serverUrl;
        const QString token = event.options.token;
        auto preparing
            = roomcall::awaitDone([room, url, token](RoomDone done) { room->prepareConnection(url, token, done); });
        const QString prepareError = co_await preparing;
        if (superseded()) {
            release(microphone, camera, room, false);
            co_return;
        }
        // Unlike a track error, a failure to prepare or to connect ends the join.
        if (!prepareError.isEmpty())
            throw JoinFailed(("preparing the connection failed: " + prepareError).toStdString());

        RoomConnectOptions connectOptions{url, token, microphone, camera, false};
        auto connecting
            = roomcall::awaitDone([room, connectOptions](RoomDone done) { room->connect(connectOptions, done); });
        const QString connectError = co_await connecting;
        if (superseded()) {
            // The connection may have succeeded although the join is stale. An empty error means
            // the room is connected and must be left; with an error it never was, and it is
            // disposed of.
            release(microphone, camera, room, connectError.isEmpty());
            co_return;
        }
        if (!connectError.isEmpty())
            throw JoinFailed(("connecting failed: " + connectError).toStdString());

        // The tracks enter the state only here. Until now a leave could not see them, which is why
        // each early exit above releases them itself; from here on the leave or the destructor
        // stops them.
        out(state().copyWith(
            {.localAudioTrack = microphone, .localVideoTrack = camera, .status = LiveKitStatus::connected}));
        // Shows those already in the room without waiting for a first participant event.
        add(LiveKitSortParticipantsEvent{});
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    } catch (...) {
        failure = QStringLiteral("an unknown failure");
    }
    logError(QStringLiteral("joining the room failed: ") + failure);
    // Nothing of a failed join stays live: its capture ends and its half-made room is freed,
    // so the next join starts clean.
    release(microphone, camera, room, false);
    // Comes after the release: a stale join still frees what it made, but must not write its error
    // over the state of the run that replaced it.
    if (superseded())
        co_return;
    LiveKitState failed = state();
    // Clears only the room that this join published; a different one in the state is not its to
    // drop.
    if (failed.room == room) {
        failed.room.reset();
        failed.listener.reset();
    }
    failed.status = LiveKitStatus::error;
    out(failed);
}

void LiveKitBloc::onSortParticipants(LiveKitSortParticipantsEvent, Emitter out)
{
    const LiveKitState &current = state();
    // A sort asked for by a late event can run after a leave has emptied the state.
    if (!current.room)
        return;
    const qint64 now = clock().wallNow().count();
    // The list is rebuilt from the room's present participants, not patched from the event, so
    // repeated or late sorts still end in the current picture.
    out(current.copyWith({.participantTracks = buildParticipantTracks(current.room->remoteParticipants(),
                                                                      current.room->localParticipant(), now)}));
}

QCoro::Task<> LiveKitBloc::onDisconnect(LiveKitDisconnectEvent, Emitter out)
{
    // Taken before the wait, so a join still waiting sees the new number and gives up.
    const quint64 leave = ++m_generation;
    // A copy, not a reference: it keeps the room and tracks being left alive through the wait and
    // still names them if the state changes meanwhile.
    const LiveKitState current = state();
    QString error;
    if (current.room) {
        const std::shared_ptr<RoomClient> room = current.room;
        auto leaving = roomcall::awaitDone([room](RoomDone done) { room->disconnect(std::move(done)); });
        error = co_await leaving;
    }
    // Stopped before the check below, because these tracks belong to the call being left even when
    // a newer join has taken over. Without a room there is no wait, and the state still becomes
    // disconnected.
    stopTrack(current.localAudioTrack);
    stopTrack(current.localVideoTrack);
    // A join that began while this leave waited is the room now.
    if (!out.isActive() || m_generation != leave)
        co_return;
    // Starting from a fresh state drops the room, listener, tracks and participants together, even
    // when leaving failed; the failure then shows only in the status.
    LiveKitState fresh;
    fresh.status = LiveKitStatus::disconnected;
    if (!error.isEmpty()) {
        logError(QStringLiteral("leaving the room failed: ") + error);
        fresh.status = LiveKitStatus::error;
    }
    out(fresh);
}

void LiveKitBloc::listenRoomEvents(RoomEventListener &listener, const std::shared_ptr<RoomClient> &room)
{
    // The handler may be called after the bloc is destroyed; QPointer is null by then and the
    // event is dropped. The weak pointer tells which room spoke without keeping it alive.
    QPointer<LiveKitBloc> self(this);
    const std::weak_ptr<RoomClient> heard = room;
    listener.setHandler([self, heard](const RoomEvent &event) {
        if (self)
            self->onRoomEvent(event, heard);
    });
}

void LiveKitBloc::onRoomEvent(const RoomEvent &event, const std::weak_ptr<RoomClient> &room)
{
    using Kind = RoomEvent::Kind;
    const auto resort = [this] { add(LiveKitSortParticipantsEvent{}); };
    // A kind counted here may ask for a sort again in its own case below; the second one merely
    // rebuilds the list.
    if (event.isParticipantEvent()) {
        logInfo(QStringLiteral("Participant event: ") + event.toText());
        resort();
    }
    switch (event.kind) {
    case Kind::roomDisconnected: {
        logDebug(QStringLiteral("Room disconnected: reason => ") + event.value);
        // A room that ended by itself (the server gone, the network lost) is left as a leave
        // would: the page says so and the next join starts clean. Our own leave is running
        // already, and a room we no longer hold is none of ours.
        const std::shared_ptr<RoomClient> ended = room.lock();
        // The status must be connected because a room that ends while still connecting is handled
        // by onConnect, through the error of its own wait.
        if (ended && ended == state().room && state().status == LiveKitStatus::connected)
            add(LiveKitDisconnectEvent{});
        break;
    }
    case Kind::participantConnected:
        logInfo(QStringLiteral("Participant connected: ") + event.identity);
        resort();
        break;
    case Kind::participantDisconnected:
        logInfo(QStringLiteral("Participant disconnected: ") + event.identity);
        resort();
        break;
    case Kind::recordingStatusChanged:
        logInfo(QStringLiteral("Room recording status changed: ") + event.toText());
        resort();
        break;
    case Kind::reconnecting:
        logDebug(QStringLiteral("Attempting to reconnect %1/%2, (%3ms delay until next attempt)")
                     .arg(event.attempt)
                     .arg(event.maxAttempts)
                     .arg(event.delayMs));
        break;
    case Kind::localTrackSubscribed: logInfo(QStringLiteral("Local track subscribed: ") + event.trackId); break;
    // These kinds bear on which tracks exist or may be used, so the participant list is rebuilt.
    case Kind::localTrackPublished:
    case Kind::localTrackUnpublished:
    case Kind::trackPublished:
    case Kind::trackUnpublished:
    case Kind::trackSubscribed:
    case Kind::trackUnsubscribed:
    case Kind::participantPermissionsUpdated: resort(); break;
    case Kind::trackE2eeState: onE2eeState(event); break;
    case Kind::participantNameUpdated:
        logDebug(QStringLiteral("Participant name updated: ") + event.identity + QStringLiteral(", name => ")
                 + event.value);
        resort();
        break;
    // Logged only: unlike a new name, new metadata asks for no sort here.
    case Kind::participantMetadataUpdated:
        logDebug(QStringLiteral("Participant metadata updated: ") + event.identity + QStringLiteral(", metadata => ")
                 + event.value);
        break;
    case Kind::roomMetadataChanged: logDebug(QStringLiteral("Room metadata changed: ") + event.value); break;
    case Kind::audioPlaybackStatusChanged:
        if (!event.canPlaybackAudio)
            logDebug(QStringLiteral("Audio playback failed for iOS Safari .........."));
        break;
    // Nothing is done for these here, so the list is not rebuilt on their account unless the
    // participant check above already asked for it.
    case Kind::dataReceived:
    case Kind::speakingChanged:
    case Kind::trackMuted:
    case Kind::trackUnmuted:
    case Kind::connectionQualityChanged:
    case Kind::transcriptionReceived: break;
    }
}

// Encryption changes are only logged; the state does not carry them.
void LiveKitBloc::onE2eeState(const RoomEvent &event)
{
    logDebug(QStringLiteral("e2ee state: ") + event.toText());
}
