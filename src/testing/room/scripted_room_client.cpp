/*
 * Plays a room in memory. Client calls are written to the script's log, the script is asked
 * whether the step fails, and the answer goes through its complete, which may hold it back. On
 * success the room's own state changes first and raise then passes an event to the listeners
 * through the script's later. The methods that act for the other side, such as join and speak,
 * change the participants at once and announce it the same way. Callbacks hold the room weakly, so
 * it must be owned by a shared pointer: without one, successes change nothing and no event
 * arrives.
 */
#include "testing/room/scripted_room_client.h"

#include "testing/room/scripted_room_script.h"
#include "testing/room/scripted_video_view.h"

#include <QPointer>

class ScriptedRoomClient::Listener final : public RoomEventListener
{
public:
    void setHandler(std::function<void(const RoomEvent &)> handler) override { m_handler = std::move(handler); }
    void deliver(const RoomEvent &event) const
    {
        // An event that comes before a handler is set is dropped, not kept for it.
        if (m_handler)
            m_handler(event);
    }

private:
    std::function<void(const RoomEvent &)> m_handler;
};

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("on") : QStringLiteral("off");
}

// The track id stays empty for events about the participant as a whole, such as joining or
// speaking.
RoomEvent participantEvent(RoomEvent::Kind kind, const QString &identity, const QString &trackId = {})
{
    RoomEvent event;
    event.kind = kind;
    event.identity = identity;
    event.trackId = trackId;
    return event;
}

} // namespace

ScriptedRoomClient::ScriptedRoomClient(std::shared_ptr<ScriptedRoomScript> script, RoomSettings settings)
    : m_script(std::move(script))
    , m_settings(std::move(settings))
{
}

ScriptedRoomClient::~ScriptedRoomClient() = default;

std::shared_ptr<RoomEventListener> ScriptedRoomClient::createListener()
{
    auto listener = std::make_shared<Listener>();
    // Held weakly here: the caller owns the listener, and letting go of it ends delivery. Expired
    // entries stay in the list until dispose, which is why listenerCount skips them.
    m_listeners.push_back(listener);
    return listener;
}

int ScriptedRoomClient::listenerCount() const
{
    int count = 0;
    for (const auto &listener : m_listeners)
        count += listener.expired() ? 0 : 1;
    return count;
}

// The common path of most steps. The outcome is settled at the call, not when the script completes
// the step, and a disposed room fails without asking the script. onSuccess runs before done, so a
// caller told of success finds the new state in place. Steps that only need logging pass no
// onSuccess.
void ScriptedRoomClient::finish(ScriptedStep step, RoomDone done, std::function<void()> onSuccess)
{
    const QString error = m_disposed ? QStringLiteral("the room was disposed") : m_script->failureOf(step);
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    m_script->complete(step, [self, error, done, onSuccess] {
        // A room that went, or was given up, while its step was held answers anyway.
        const auto room = self.lock();
        if (error.isEmpty() && room && !room->m_disposed && onSuccess)
            onSuccess();
        done(error);
    });
}

void ScriptedRoomClient::prepareConnection(const QString &url, const QString &token, RoomDone done)
{
    m_script->calls.append(QStringLiteral("prepare %1 %2").arg(url, token));
    finish(ScriptedStep::prepareConnection, std::move(done));
}

void ScriptedRoomClient::connect(const RoomConnectOptions &options, RoomDone done)
{
    // Kept before the outcome is known, so the options of a failed connect can be read too.
    m_connectOptions = options;
    m_script->calls.append(QStringLiteral("connect %1 microphone=%2 camera=%3 screen=%4")
                               .arg(options.url, options.microphone ? options.microphone->id() : QStringLiteral("none"),
                                    options.camera ? options.camera->id() : QStringLiteral("none"),
                                    yesNo(options.screenShare)));
    // Copied out because options is only a reference and the step may complete after this call has
    // returned; the copies also keep the tracks alive until then.
    const std::shared_ptr<LocalTrack> microphone = options.microphone;
    const std::shared_ptr<LocalTrack> camera = options.camera;
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::connect, std::move(done), [self, microphone, camera] {
        const auto room = self.lock();
        if (!room)
            return;
        room->m_connected = true;
        // A fresh participant drops the publications of an earlier connection. It must be set
        // before addLocalPublication, which writes into m_local without testing it.
        room->m_local = RoomParticipant{};
        room->m_local->sid = QStringLiteral("PA_local");
        room->m_local->identity = QStringLiteral("local");
        room->m_local->isLocal = true;
        room->addLocalPublication(microphone);
        room->addLocalPublication(camera);
        // The devices in use are those of the tracks it was given.
        if (microphone)
            room->m_audioInput = microphone->deviceId();
        if (camera)
            room->m_videoInput = camera->deviceId();
    });
}

void ScriptedRoomClient::addLocalPublication(const std::shared_ptr<LocalTrack> &track)
{
    if (!track)
        return;
    TrackPublication publication;
    // The publication takes the track's own id as its sid, so the published event names the same
    // id that the track logs at start and stop.
    publication.sid = track->id();
    publication.kind = track->kind();
    publication.source = track->source();
    publication.subscribed = true;
    if (track->source() == TrackSource::microphone)
        publication.name = m_settings.microphoneTrackName;
    m_local->publications.append(publication);
    raise(participantEvent(RoomEvent::Kind::localTrackPublished, m_local->identity, track->id()));
}

// Does not use finish, so that a disposed room can still be disconnected without the disposal
// error. A scripted failure leaves the connection and the participants as they were. No event is
// raised; the caller learns of the end through done.
void ScriptedRoomClient::disconnect(RoomDone done)
{
    m_script->calls.append(QStringLiteral("disconnect"));
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    const QString error = m_script->failureOf(ScriptedStep::disconnect);
    m_script->complete(ScriptedStep::disconnect, [self, error, done] {
        if (const auto room = self.lock(); room && error.isEmpty()) {
            room->m_connected = false;
            room->m_local.reset();
            room->m_remote.clear();
        }
        done(error);
    });
}

void ScriptedRoomClient::dispose()
{
    m_script->calls.append(QStringLiteral("dispose"));
    // Takes effect at once, with no step to hold it. The flag also silences events already queued
    // by raise, whose copies of the listener list are not reached by the clear below.
    m_disposed = true;
    m_connected = false;
    m_listeners.clear();
}

void ScriptedRoomClient::setMicrophoneEnabled(bool enabled, RoomDone done)
{
    m_script->calls.append(QStringLiteral("microphone ") + yesNo(enabled));
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::setMicrophone, std::move(done), [self, enabled] {
        if (const auto room = self.lock())
            room->switchLocal(TrackSource::microphone, enabled);
    });
}

void ScriptedRoomClient::setCameraEnabled(bool enabled, RoomDone done)
{
    m_script->calls.append(QStringLiteral("camera ") + yesNo(enabled));
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::setCamera, std::move(done), [self, enabled] {
        if (const auto room = self.lock())
            room->switchLocal(TrackSource::camera, enabled);
    });
}

// Switching off mutes the publication and keeps it, so switching on again unmutes the same sid.
// Only a source without a publication gets a new one. With nextTrack at 3, camera on, off and on
// again gives TR_camera_3 published, muted, then unmuted, and the counter stands at 4.
void ScriptedRoomClient::switchLocal(TrackSource source, bool enabled)
{
    // There is no local participant before a connect or after a disconnect, and so nothing to
    // switch.
    if (!m_local)
        return;
    for (TrackPublication &publication : m_local->publications) {
        if (publication.source == source) {
            publication.muted = !enabled;
            raise(participantEvent(enabled ? RoomEvent::Kind::trackUnmuted : RoomEvent::Kind::trackMuted,
                                   m_local->identity, publication.sid));
            return;
        }
    }
    // Off without a publication is already the wanted state: no change and no event.
    if (!enabled)
        return;
    // Switched on without a track: a new one with the room's default capture.
    TrackPublication publication;
    const bool microphone = source == TrackSource::microphone;
    // The counter belongs to the script, so microphone, camera and screen tracks draw from the
    // same numbers and no two of them share a sid.
    publication.sid = QStringLiteral("TR_%1_%2")
                          .arg(microphone ? QStringLiteral("microphone") : QStringLiteral("camera"))
                          .arg(m_script->nextTrack++);
    publication.kind = microphone ? TrackKind::audio : TrackKind::video;
    publication.source = source;
    publication.subscribed = true;
    if (microphone)
        publication.name = m_settings.microphoneTrackName;
    m_local->publications.append(publication);
    raise(participantEvent(RoomEvent::Kind::localTrackPublished, m_local->identity, publication.sid));
}

void ScriptedRoomClient::setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done)
{
    // Trimmed because an empty source id would leave a space at the end: the log then reads
    // "screen share off".
    m_script->calls.append(QStringLiteral("screen share %1 %2").arg(yesNo(enabled), sourceId).trimmed());
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    // Switching on uses the same step as publishScreenShare, so a failure scripted for that step
    // applies to both ways of sharing.
    finish(enabled ? ScriptedStep::publishScreenShare : ScriptedStep::stopScreenShare, std::move(done),
           [self, enabled] {
               if (const auto room = self.lock())
                   room->setLocalScreenShare(enabled);
           });
}

// The size, frame rate and encoding go into the log only; the resulting publication is the same as
// that of setScreenShareEnabled.
void ScriptedRoomClient::publishScreenShare(const ScreenShareTrackOptions &options, RoomDone done)
{
    m_script->calls.append(QStringLiteral("publish screen share %1 %2x%3 fps=%4 encoding=%5/%6")
                               .arg(options.sourceId)
                               .arg(options.capture.width)
                               .arg(options.capture.height)
                               .arg(options.maxFrameRate)
                               .arg(options.encoding.maxFrameRate)
                               .arg(options.encoding.maxBitrate));
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::publishScreenShare, std::move(done), [self] {
        if (const auto room = self.lock())
            room->setLocalScreenShare(true);
    });
}

void ScriptedRoomClient::setLocalScreenShare(bool enabled)
{
    if (!m_local)
        return;
    if (!enabled) {
        // The sids are gathered before the removal because the events need them once the entries
        // are gone. Picture and sound of a share both go, with one event for each.
        QStringList gone;
        for (const TrackPublication &publication : std::as_const(m_local->publications)) {
            if (publication.source == TrackSource::screenShare || publication.source == TrackSource::screenShareAudio)
                gone.append(publication.sid);
        }
        m_local->publications.removeIf([](const TrackPublication &publication) {
            return publication.source == TrackSource::screenShare
                || publication.source == TrackSource::screenShareAudio;
        });
        for (const QString &sid : std::as_const(gone))
            raise(participantEvent(RoomEvent::Kind::localTrackUnpublished, m_local->identity, sid));
        return;
    }
    TrackPublication publication;
    publication.sid = QStringLiteral("TR_screen_%1").arg(m_script->nextTrack++);
    publication.kind = TrackKind::video;
    publication.source = TrackSource::screenShare;
    publication.subscribed = true;
    m_local->publications.append(publication);
    raise(participantEvent(RoomEvent::Kind::localTrackPublished, m_local->identity, publication.sid));
}

void ScriptedRoomClient::restartCamera(bool frontCamera, RoomDone done)
{
    m_script->calls.append(QStringLiteral("restart camera ")
                           + (frontCamera ? QStringLiteral("front") : QStringLiteral("back")));
    // Nothing in the room changes: the log shows which camera was asked for, and the script
    // decides the outcome.
    finish(ScriptedStep::restartCamera, std::move(done));
}

void ScriptedRoomClient::switchAudioInput(const QString &deviceId, RoomDone done)
{
    m_script->calls.append(QStringLiteral("audio input ") + deviceId);
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    // The three device switches share one step, so a failure scripted for it does not tell them
    // apart; the log entry does. The device in use changes only on success.
    finish(ScriptedStep::switchDevice, std::move(done), [self, deviceId] {
        if (const auto room = self.lock())
            room->m_audioInput = deviceId;
    });
}

void ScriptedRoomClient::switchAudioOutput(const QString &deviceId, RoomDone done)
{
    m_script->calls.append(QStringLiteral("audio output ") + deviceId);
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::switchDevice, std::move(done), [self, deviceId] {
        if (const auto room = self.lock())
            room->m_audioOutput = deviceId;
    });
}

void ScriptedRoomClient::switchVideoInput(const QString &deviceId, RoomDone done)
{
    m_script->calls.append(QStringLiteral("video input ") + deviceId);
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::switchDevice, std::move(done), [self, deviceId] {
        if (const auto room = self.lock())
            room->m_videoInput = deviceId;
    });
}

// Built without finish, as done takes a list as well as an error. A failure gives an empty list;
// success gives the same two windows each time.
void ScriptedRoomClient::screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done)
{
    m_script->calls.append(QStringLiteral("screen sources"));
    const QString error = m_script->failureOf(ScriptedStep::screenSources);
    m_script->complete(ScriptedStep::screenSources, [done, error] {
        if (!error.isEmpty()) {
            done({}, error);
            return;
        }
        done({{QStringLiteral("window-1"), QStringLiteral("Scripted Window"), true},
              {QStringLiteral("window-2"), QStringLiteral("Scripted Terminal"), true}},
             {});
    });
}

void ScriptedRoomClient::setSubscribed(const QString &identity, const QString &publicationSid, bool subscribed,
                                       RoomDone done)
{
    m_script->calls.append(QStringLiteral("subscribe %1 %2 %3").arg(identity, publicationSid, yesNo(subscribed)));
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::subscription, std::move(done), [self, identity, publicationSid, subscribed] {
        const auto room = self.lock();
        // Looked up when the step completes, not at the call: the participant may have left or
        // moved within the list in between. An unknown identity changes nothing and raises no
        // event.
        RoomParticipant *participant = room ? room->findParticipant(identity) : nullptr;
        if (!participant)
            return;
        for (TrackPublication &publication : participant->publications) {
            // A publication that does not allow subscription keeps its flag as it was.
            if (publication.sid == publicationSid && publication.subscriptionAllowed)
                publication.subscribed = subscribed;
        }
        room->raise(participantEvent(subscribed ? RoomEvent::Kind::trackSubscribed : RoomEvent::Kind::trackUnsubscribed,
                                     identity, publicationSid));
    });
}

void ScriptedRoomClient::setPreferredFrameRate(const QString &identity, const QString &publicationSid, int fps,
                                               RoomDone done)
{
    m_script->calls.append(QStringLiteral("preferred fps %1 %2 %3").arg(identity, publicationSid).arg(fps));
    // Shares the step of setSubscribed and setPreferredQuality. The wish is only logged, never
    // stored on the publication.
    finish(ScriptedStep::subscription, std::move(done));
}

void ScriptedRoomClient::setPreferredQuality(const QString &identity, const QString &publicationSid,
                                             VideoQuality quality, RoomDone done)
{
    // Whatever is neither high nor medium is logged as "low".
    const QString name = quality == VideoQuality::high ? QStringLiteral("high")
        : quality == VideoQuality::medium              ? QStringLiteral("medium")
                                                       : QStringLiteral("low");
    m_script->calls.append(QStringLiteral("preferred quality %1 %2 %3").arg(identity, publicationSid, name));
    finish(ScriptedStep::subscription, std::move(done));
}

QWidget *ScriptedRoomClient::createVideoView(const QString &trackId, QWidget *parent)
{
    return new ScriptedVideoView(trackId, parent);
}

class ScriptedRoomClient::Visualizer final : public AudioVisualizer
{
public:
    explicit Visualizer(std::shared_ptr<std::function<void(const QList<float> &)>> onBands)
        : m_onBands(std::move(onBands))
    {
    }

private:
    // The room holds it weakly: the bands stop with this object.
    std::shared_ptr<std::function<void(const QList<float> &)>> m_onBands;
};

std::unique_ptr<AudioVisualizer>
ScriptedRoomClient::createAudioVisualizer(const QString &trackId, int bands,
                                          std::function<void(const QList<float> &)> onBands)
{
    m_script->calls.append(QStringLiteral("visualizer %1 bands=%2").arg(trackId).arg(bands));
    // The callback is put in a shared pointer so that its life can be watched. Once this method
    // returns the visualizer is its only owner, and the room's weak entry expires when the caller
    // destroys it. The number of bands is logged but does not shape what sendBands delivers.
    auto handler = std::make_shared<std::function<void(const QList<float> &)>>(std::move(onBands));
    m_visualizers.push_back({trackId, handler});
    return std::make_unique<Visualizer>(handler);
}

int ScriptedRoomClient::visualizerCount() const
{
    int count = 0;
    for (const Band &band : m_visualizers)
        count += band.onBands.expired() ? 0 : 1;
    return count;
}

// The receivers are chosen at the call and locked at delivery: a visualizer made in between hears
// nothing, and one destroyed in between is passed over. The callback uses its own copies and does
// not touch the room, so it can run after the room has gone.
void ScriptedRoomClient::sendBands(const QString &trackId, QList<float> bands)
{
    std::vector<std::weak_ptr<std::function<void(const QList<float> &)>>> targets;
    for (const Band &band : m_visualizers) {
        if (band.trackId == trackId)
            targets.push_back(band.onBands);
    }
    m_script->later([targets, bands] {
        for (const auto &weak : targets) {
            // The lock keeps the callback alive while it runs, even if it destroys its own
            // visualizer.
            if (const auto onBands = weak.lock())
                (*onBands)(bands);
        }
    });
}

// The local participant is searched first, so the script's methods work for "local" too once
// connected. The pointer leads into the room's own storage and must be used before a join, leave
// or disconnect changes it.
RoomParticipant *ScriptedRoomClient::findParticipant(const QString &identity)
{
    if (m_local && m_local->identity == identity)
        return &*m_local;
    for (RoomParticipant &participant : m_remote) {
        if (participant.identity == identity)
            return &participant;
    }
    return nullptr;
}

void ScriptedRoomClient::join(RoomParticipant participant)
{
    // Copied before the move below empties the participant.
    const QString identity = participant.identity;
    m_remote.append(std::move(participant));
    raise(participantEvent(RoomEvent::Kind::participantConnected, identity));
}

void ScriptedRoomClient::leave(const QString &identity)
{
    for (qsizetype i = 0; i < m_remote.size(); ++i) {
        if (m_remote[i].identity == identity) {
            m_remote.removeAt(i);
            raise(participantEvent(RoomEvent::Kind::participantDisconnected, identity));
            // Stops at the first match; going on after removeAt would skip the entry that moved
            // into its place.
            return;
        }
    }
}

// Level and time are stored as given. The time comes from the caller, so a test can choose it
// instead of depending on the clock.
void ScriptedRoomClient::speak(const QString &identity, double level, qint64 atMs)
{
    if (RoomParticipant *participant = findParticipant(identity)) {
        participant->isSpeaking = true;
        participant->audioLevel = level;
        participant->lastSpokeAtMs = atMs;
        raise(participantEvent(RoomEvent::Kind::speakingChanged, identity));
    }
}

// Leaves lastSpokeAtMs alone, so the time of the last speech can still be read during silence.
void ScriptedRoomClient::stopSpeaking(const QString &identity)
{
    if (RoomParticipant *participant = findParticipant(identity)) {
        participant->isSpeaking = false;
        participant->audioLevel = 0;
        raise(participantEvent(RoomEvent::Kind::speakingChanged, identity));
    }
}

void ScriptedRoomClient::publish(const QString &identity, TrackPublication publication)
{
    if (RoomParticipant *participant = findParticipant(identity)) {
        // The sid is needed for the event after the publication has been moved away.
        const QString sid = publication.sid;
        participant->publications.append(std::move(publication));
        raise(participantEvent(RoomEvent::Kind::trackPublished, identity, sid));
    }
}

void ScriptedRoomClient::unpublish(const QString &identity, const QString &sid)
{
    if (RoomParticipant *participant = findParticipant(identity)) {
        // Removed before the event is raised, so a listener that looks the participant up no
        // longer finds the track.
        participant->publications.removeIf([&sid](const TrackPublication &p) { return p.sid == sid; });
        raise(participantEvent(RoomEvent::Kind::trackUnpublished, identity, sid));
    }
}

void ScriptedRoomClient::setMuted(const QString &identity, const QString &sid, bool muted)
{
    if (RoomParticipant *participant = findParticipant(identity)) {
        for (TrackPublication &publication : participant->publications) {
            if (publication.sid == sid)
                publication.muted = muted;
        }
        // The same kinds that switchLocal raises, so listeners handle a remote mute and a local
        // one alike; the identity tells them apart.
        raise(participantEvent(muted ? RoomEvent::Kind::trackMuted : RoomEvent::Kind::trackUnmuted, identity, sid));
    }
}

// Delivery is left to the script, so callers change the state first and handlers then read the
// result. The listeners are those present now: one created later does not hear this event, and one
// dropped before delivery is skipped. Working on a copy also lets a handler create a listener or
// dispose the room without disturbing the loop.
void ScriptedRoomClient::raise(RoomEvent event)
{
    std::vector<std::weak_ptr<Listener>> listeners = m_listeners;
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    m_script->later([self, listeners, event] {
        const auto room = self.lock();
        if (!room || room->m_disposed)
            return;
        for (const auto &weak : listeners) {
            if (const auto listener = weak.lock())
                listener->deliver(event);
        }
    });
}
