/*
 * Plays a room without a server. What the program asks for is written to the script's call list
 * and answered through the script, either with the outcome scripted for that step or with plain
 * success. What a test does to the participants changes the room's own lists first and raises the
 * event afterwards, so the change is in place when listeners hear of it. Pending answers and
 * events hold the room weakly and do not keep it alive.
 */
#include "room/scripted_room_client.h"

#include "room/scripted_room_script.h"
#include "room/scripted_video_view.h"

#include <QPointer>

// Holds a single handler, and setting another replaces it. An event that arrives while none is set
// is dropped, not kept for later.
class ScriptedRoomClient::Listener final : public RoomEventListener
{
public:
    void setHandler(std::function<void(const RoomEvent &)> handler) override { m_handler = std::move(handler); }
    void deliver(const RoomEvent &event) const
    {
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

RoomEvent participantEvent(RoomEvent::Kind kind, const QString &identity, const QString &trackId = {})
{
    RoomEvent event;
    event.kind = kind;
    event.identity = identity;
    event.trackId = trackId;
    return event;
}

} // namespace

// The room has to be owned by a shared_ptr. Without one, weak_from_this() is empty, so connect()
// would answer without marking the room connected and raise() would deliver nothing.
ScriptedRoomClient::ScriptedRoomClient(std::shared_ptr<ScriptedRoomScript> script, RoomSettings settings)
    : m_script(std::move(script))
    , m_settings(std::move(settings))
{
}

ScriptedRoomClient::~ScriptedRoomClient() = default;

std::shared_ptr<RoomEventListener> ScriptedRoomClient::createListener()
{
    auto listener = std::make_shared<Listener>();
    // Only a weak pointer is kept: the caller owns the listener, and letting go of it ends its
    // events. The expired entry stays in the list until dispose().
    m_listeners.push_back(listener);
    return listener;
}

int ScriptedRoomClient::listenerCount() const
{
    // Expired entries are still in the list, so its size would be too high: two listeners made and
    // one released count as 1.
    int count = 0;
    for (const auto &listener : m_listeners)
        count += listener.expired() ? 0 : 1;
    return count;
}

// Ends both prepareConnection() and connect(). The outcome is fixed at the call, not when the step
// completes, so changing the scripted failure while the step is held does not affect it. A
// disposed room fails without asking the script.
void ScriptedRoomClient::finish(ScriptedStep step, RoomDone done, std::function<void()> onSuccess)
{
    const QString error = m_disposed ? QStringLiteral("the room was disposed") : m_script->failureOf(step);
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    m_script->complete(step, [self, error, done, onSuccess] {
        // A room that went, or was given up, while its step was held answers anyway.
        const auto room = self.lock();
        // onSuccess runs before done, so a caller that looks at the room from done already finds
        // the new state.
        if (error.isEmpty() && room && !room->m_disposed && onSuccess)
            onSuccess();
        done(error);
    });
}

void ScriptedRoomClient::prepareConnection(const QString &url, const QString &token, RoomDone done)
{
    // Giving arg() both values at once fills them in a single pass, so an escape such as %20 in
    // the url is not taken for a place marker.
    m_script->calls.append(QStringLiteral("prepare %1 %2").arg(url, token));
    finish(ScriptedStep::prepareConnection, std::move(done));
}

void ScriptedRoomClient::connect(const RoomConnectOptions &options, RoomDone done)
{
    // Kept before the outcome is known, so connectOptions() shows the last attempt even when it
    // failed.
    m_connectOptions = options;
    m_script->calls.append(QStringLiteral("connect %1 microphone=%2 camera=%3 screen=%4")
                               .arg(options.url, options.microphone ? options.microphone->id() : QStringLiteral("none"),
                                    options.camera ? options.camera->id() : QStringLiteral("none"),
                                    yesNo(options.screenShare)));
    // The tracks are copied out because options is only a reference and may be gone when a held
    // step completes.
    const std::shared_ptr<LocalTrack> microphone = options.microphone;
    const std::shared_ptr<LocalTrack> camera = options.camera;
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    finish(ScriptedStep::connect, std::move(done), [self, microphone, camera] {
        const auto room = self.lock();
        if (!room)
            return;
        room->m_connected = true;
        // Starting from a fresh participant drops the publications of an earlier connect, so
        // connecting again does not list tracks twice. It has to come before
        // addLocalPublication(), which uses m_local unchecked.
        room->m_local = RoomParticipant{};
        room->m_local->sid = QStringLiteral("PA_local");
        room->m_local->identity = QStringLiteral("local");
        room->m_local->isLocal = true;
        room->addLocalPublication(microphone);
        room->addLocalPublication(camera);
    });
}

void ScriptedRoomClient::addLocalPublication(const std::shared_ptr<LocalTrack> &track)
{
    if (!track)
        return;
    TrackPublication publication;
    // The track's id doubles as the publication's sid, so the trackId in the event below finds
    // this entry.
    publication.sid = track->id();
    publication.kind = track->kind();
    publication.source = track->source();
    if (track->source() == TrackSource::microphone)
        publication.name = m_settings.microphoneTrackName;
    m_local->publications.append(publication);
    raise(participantEvent(RoomEvent::Kind::localTrackPublished, m_local->identity, track->id()));
}

// Does not go through finish(), so a disposed room can still be disconnected. A scripted failure
// leaves the connection and participants as they were. No roomDisconnected event comes from here;
// a test that wants one calls raise().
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
    // Events already queued carry their own copy of the listener list, so clearing the list would
    // not stop them; raise() checks this flag on delivery.
    m_disposed = true;
    m_connected = false;
    m_listeners.clear();
}

// Records the wish and later answers with success; the local participant and its publications do
// not change. The camera, screen share and device switches below work the same way and cannot be
// scripted to fail here.
void ScriptedRoomClient::setMicrophoneEnabled(bool enabled, RoomDone done)
{
    m_script->calls.append(QStringLiteral("microphone ") + yesNo(enabled));
    m_script->later([done] { done({}); });
}

void ScriptedRoomClient::setCameraEnabled(bool enabled, RoomDone done)
{
    m_script->calls.append(QStringLiteral("camera ") + yesNo(enabled));
    m_script->later([done] { done({}); });
}

void ScriptedRoomClient::setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done)
{
    m_script->calls.append(QStringLiteral("screen share %1 %2").arg(yesNo(enabled), sourceId));
    m_script->later([done] { done({}); });
}

void ScriptedRoomClient::switchAudioInput(const QString &deviceId, RoomDone done)
{
    m_script->calls.append(QStringLiteral("audio input ") + deviceId);
    m_script->later([done] { done({}); });
}

void ScriptedRoomClient::switchAudioOutput(const QString &deviceId, RoomDone done)
{
    m_script->calls.append(QStringLiteral("audio output ") + deviceId);
    m_script->later([done] { done({}); });
}

void ScriptedRoomClient::switchVideoInput(const QString &deviceId, RoomDone done)
{
    m_script->calls.append(QStringLiteral("video input ") + deviceId);
    m_script->later([done] { done({}); });
}

void ScriptedRoomClient::screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done)
{
    m_script->calls.append(QStringLiteral("screen sources"));
    m_script->later([done] {
        done({{QStringLiteral("screen-1"), QStringLiteral("Scripted Screen"), false},
              {QStringLiteral("window-1"), QStringLiteral("Scripted Window"), true}},
             {});
    });
}

QWidget *ScriptedRoomClient::createVideoView(const QString &trackId, QWidget *parent)
{
    return new ScriptedVideoView(trackId, parent);
}

// Neither the track nor the callback is kept, so no bands are ever reported.
std::unique_ptr<AudioVisualizer> ScriptedRoomClient::createAudioVisualizer(const QString &,
                                                                           std::function<void(const QList<float> &)>)
{
    return std::make_unique<AudioVisualizer>();
}

// Finds the first participant with that identity, or null; the local one is not searched. The
// pointer leads into m_remote, so use it before anything is added or removed.
RoomParticipant *ScriptedRoomClient::remote(const QString &identity)
{
    for (RoomParticipant &participant : m_remote) {
        if (participant.identity == identity)
            return &participant;
    }
    return nullptr;
}

void ScriptedRoomClient::join(RoomParticipant participant)
{
    // Copied first, since the participant is moved into the list before the event is made. Joining
    // twice with one identity makes two entries, of which remote() finds the first.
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
            // Stops at the first match, as the removal has shifted the entries behind it. An
            // unknown identity raises nothing.
            return;
        }
    }
}

void ScriptedRoomClient::speak(const QString &identity, double level, qint64 atMs)
{
    if (RoomParticipant *participant = remote(identity)) {
        participant->isSpeaking = true;
        participant->audioLevel = level;
        participant->lastSpokeAtMs = atMs;
        raise(participantEvent(RoomEvent::Kind::speakingChanged, identity));
    }
}

// Keeps lastSpokeAtMs: after speak("ann", 0.4, 1000) and then this, the level is 0 and the time is
// still 1000.
void ScriptedRoomClient::stopSpeaking(const QString &identity)
{
    if (RoomParticipant *participant = remote(identity)) {
        participant->isSpeaking = false;
        participant->audioLevel = 0;
        raise(participantEvent(RoomEvent::Kind::speakingChanged, identity));
    }
}

void ScriptedRoomClient::publish(const QString &identity, TrackPublication publication)
{
    if (RoomParticipant *participant = remote(identity)) {
        const QString sid = publication.sid;
        participant->publications.append(std::move(publication));
        raise(participantEvent(RoomEvent::Kind::trackPublished, identity, sid));
    }
}

void ScriptedRoomClient::unpublish(const QString &identity, const QString &sid)
{
    if (RoomParticipant *participant = remote(identity)) {
        participant->publications.removeIf([&sid](const TrackPublication &p) { return p.sid == sid; });
        // Raised for a known participant even if no publication had this sid; setMuted() does the
        // same.
        raise(participantEvent(RoomEvent::Kind::trackUnpublished, identity, sid));
    }
}

void ScriptedRoomClient::setMuted(const QString &identity, const QString &sid, bool muted)
{
    if (RoomParticipant *participant = remote(identity)) {
        for (TrackPublication &publication : participant->publications) {
            if (publication.sid == sid)
                publication.muted = muted;
        }
        raise(participantEvent(muted ? RoomEvent::Kind::trackMuted : RoomEvent::Kind::trackUnmuted, identity, sid));
    }
}

void ScriptedRoomClient::raise(RoomEvent event)
{
    // The audience is fixed when the event is raised: a listener created afterwards does not get
    // it, and one released before delivery is skipped.
    std::vector<std::weak_ptr<Listener>> listeners = m_listeners;
    const std::weak_ptr<ScriptedRoomClient> self = weak_from_this();
    m_script->later([self, listeners, event] {
        // The locked pointer keeps the room alive through the loop, even if a handler lets go of
        // it. Disposal is checked once, so a handler that disposes the room does not hold this
        // event back from the remaining listeners.
        const auto room = self.lock();
        if (!room || room->m_disposed)
            return;
        for (const auto &weak : listeners) {
            if (const auto listener = weak.lock())
                listener->deliver(event);
        }
    });
}
