/*
 * Joins a LiveKit room through FfiLibrary and keeps a model of it: the own participant, the
 * others, their publications and the streams received. Requests answered later carry an async id
 * whose continuation waits in m_pending; onEvent() runs it, while room events go to onRoomEvent(),
 * which updates the model and tells the listeners. Own tracks go through startAndPublish() and
 * publish() into library sources; remote audio is queued per track and mixed every 10 ms, remote
 * video goes to views. m_phase decides what is allowed, and releaseAll() gives back the handles
 * still held whenever the room ends.
 */
#include "modules/room_media/livekit/livekit_room_client.h"

#include "modules/room_media/livekit/audio_bands.h"
#include "modules/room_media/qt_camera_track.h"
#include "modules/room_media/qt_microphone_track.h"
#include "modules/room_media/qt_screen_track.h"
#include "modules/room_media/qt_video_view.h"

#include <QAudioSink>
#include <QDateTime>
#include <QDebug>
#include <QMediaDevices>
#include <QTimer>

namespace proto = livekit::proto;

namespace {

// In Hz, shared by the audio sources, the remote streams and the speaker, so mixing needs no
// resampling. levelBands() counts on the same rate.
constexpr int kSampleRate = 48000;

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

// A wire value with no counterpart becomes unknown, so its publication still enters the model.
TrackSource sourceOf(proto::TrackSource source)
{
    switch (source) {
    case proto::SOURCE_CAMERA: return TrackSource::camera;
    case proto::SOURCE_MICROPHONE: return TrackSource::microphone;
    case proto::SOURCE_SCREENSHARE: return TrackSource::screenShare;
    case proto::SOURCE_SCREENSHARE_AUDIO: return TrackSource::screenShareAudio;
    default: return TrackSource::unknown;
    }
}

// There is no default case, so a compiler can warn when TrackSource gains a value; unknown leaves
// the switch and takes the last return.
proto::TrackSource wireSource(TrackSource source)
{
    switch (source) {
    case TrackSource::camera: return proto::SOURCE_CAMERA;
    case TrackSource::microphone: return proto::SOURCE_MICROPHONE;
    case TrackSource::screenShare: return proto::SOURCE_SCREENSHARE;
    case TrackSource::screenShareAudio: return proto::SOURCE_SCREENSHARE_AUDIO;
    case TrackSource::unknown: break;
    }
    return proto::SOURCE_UNKNOWN;
}

// Gives the name of the enum constant itself, such as CLIENT_INITIATED, for logs and listeners.
QString reasonText(proto::DisconnectReason reason)
{
    return text(proto::DisconnectReason_Name(reason));
}

} // namespace

// The room holds its listeners weakly and the caller owns them, so letting go of the pointer from
// createListener() is enough to stop hearing events.
class LiveKitRoomClient::Listener final : public RoomEventListener
{
public:
    void setHandler(std::function<void(const RoomEvent &)> handler) override { m_handler = std::move(handler); }
    // An event that comes before setHandler() is lost; nothing is kept for later.
    void hear(const RoomEvent &event) const
    {
        if (m_handler)
            m_handler(event);
    }

private:
    std::function<void(const RoomEvent &)> m_handler;
};

// Its lifetime is the subscription: destroying it runs the function given, which takes the tap out
// of m_audioTaps.
class LiveKitRoomClient::Visualizer final : public AudioVisualizer
{
public:
    Visualizer(std::function<void()> stop)
        : m_stop(std::move(stop))
    {
    }
    // Called without a test, so the function given must not be empty.
    ~Visualizer() override { m_stop(); }

private:
    std::function<void()> m_stop;
};

// Only keeps the settings. The library is loaded by the first prepareConnection() or connect(), so
// making a room costs nothing and cannot fail for lack of it.
LiveKitRoomClient::LiveKitRoomClient(const RoomSettings &settings)
    : m_settings(settings)
{
}

// A join given up while the server answered: the room that was made is left, its handles freed.
void LiveKitRoomClient::abandon(FfiLibrary *ffi, const proto::ConnectCallback &callback)
{
    // A failed join made nothing to give back, and a disposed library takes no more requests.
    if (!callback.has_result() || ffi->isDisposed())
        return;
    proto::FfiRequest request;
    request.mutable_disconnect()->set_room_handle(callback.result().room().handle().id());
    // No continuation is registered for this id, so the answer to the disconnect is ignored.
    request.mutable_disconnect()->set_request_async_id(ffi->nextAsyncId());
    proto::FfiResponse response;
    ffi->request(request, &response, nullptr);
    // The handles go after the request, which still names the room by one of them.
    ffi->dropHandle(callback.result().room().handle().id());
    ffi->dropHandle(callback.result().local_participant().handle().id());
    for (const auto &participant : callback.result().participants()) {
        ffi->dropHandle(participant.participant().handle().id());
        for (const auto &publication : participant.publications())
            ffi->dropHandle(publication.handle().id());
    }
}

LiveKitRoomClient::~LiveKitRoomClient()
{
    *m_alive = false;
    if (m_ffi && !m_ffi->isDisposed()) {
        // A join still under way outlives this room: whatever it makes is left and freed then.
        for (auto pending = m_pending.constBegin(); pending != m_pending.constEnd(); ++pending) {
            // While this id is still in m_pending the join is unanswered, and its answer will hand
            // over a room with all its handles.
            if (pending.key() != m_connectAsyncId)
                continue;
            FfiLibrary *ffi = m_ffi;
            const quint64 asyncId = m_connectAsyncId;
            // The handler needs its own id to remove itself, but the id exists only once it is
            // added. The shared integer is filled right after that, before this thread can
            // dispatch an event.
            auto handlerId = std::make_shared<int>(0);
            *handlerId = ffi->addEventHandler([ffi, asyncId, handlerId](const Event &event) {
                // The library shows each event to every handler, so the id picks out this join.
                // The lambda captures nothing of the room, which is gone by then.
                if (event.has_connect() && event.connect().async_id() == asyncId) {
                    abandon(ffi, event.connect());
                    ffi->removeEventHandler(*handlerId);
                }
            });
        }
    }
    if (m_phase == Phase::connected && m_ffi && !m_ffi->isDisposed() && m_roomHandle != 0) {
        // Gone without leaving: leave now, so the others see it go.
        proto::FfiRequest request;
        request.mutable_disconnect()->set_room_handle(m_roomHandle);
        request.mutable_disconnect()->set_request_async_id(m_ffi->nextAsyncId());
        proto::FfiResponse response;
        // The answer is not awaited, because this object will not be there to take it.
        m_ffi->request(request, &response, nullptr);
    }
    // Comes after the disconnect, since this drops the room handle which that request names.
    releaseAll();
    // The library outlives the room and would otherwise keep an entry for each room that ever
    // existed.
    if (m_ffi && m_handlerId != 0)
        m_ffi->removeEventHandler(m_handlerId);
}

// Loads on first use and registers the room's single event handler. A failure is not remembered,
// so the next call tries again.
FfiLibrary *LiveKitRoomClient::library(QString *error)
{
    if (m_ffi)
        return m_ffi;
    m_ffi = FfiLibrary::instance(error);
    if (m_ffi) {
        // The handler sits in a table of the whole process, so it tests that the room still exists
        // before it touches it.
        const QPointer<LiveKitRoomClient> self(this);
        m_handlerId = m_ffi->addEventHandler([self](const Event &event) {
            if (self)
                self->onEvent(event);
        });
    } else if (error) {
        qWarning().noquote() << QStringLiteral("LiveKitRoomClient: ") + *error;
    }
    return m_ffi;
}

// Reports through the event loop, so the callback does not run before the caller's own call has
// returned. The timer is bound to this object: if the room is destroyed first, done is not called.
void LiveKitRoomClient::later(RoomDone done, const QString &error)
{
    QTimer::singleShot(0, this, [done = std::move(done), error] {
        if (done)
            done(error);
    });
}

std::shared_ptr<RoomEventListener> LiveKitRoomClient::createListener()
{
    auto listener = std::make_shared<Listener>();
    m_listeners.append(listener);
    return listener;
}

void LiveKitRoomClient::prepareConnection(const QString &, const QString &, RoomDone done)
{
    // The library connects in one step; preparing loads it, so that a missing or altered file
    // says so before the join.
    QString error;
    library(&error);
    later(std::move(done), error);
}

// The continuation and the connecting phase are set before the request goes out. If it cannot be
// sent both are taken back, so the caller may try again.
void LiveKitRoomClient::connect(const RoomConnectOptions &options, RoomDone done)
{
    QString error;
    // A room that was left or has ended is idle again, so the same object can join once more; a
    // disposed one cannot.
    if (m_phase != Phase::idle)
        error = QStringLiteral("the room was already joined or disposed");
    else
        library(&error);
    // Both are tested: after prepareConnection() m_ffi is set even when the phase forbids the
    // join.
    if (!m_ffi || !error.isEmpty())
        return later(std::move(done), error);

    proto::FfiRequest request;
    auto *connect = request.mutable_connect();
    connect->set_url(options.url.toStdString());
    connect->set_token(options.token.toStdString());
    auto *roomOptions = connect->mutable_options();
    // Tracks of the others then arrive as subscribed events without a call to setSubscribed().
    roomOptions->set_auto_subscribe(true);
    roomOptions->set_adaptive_stream(m_settings.adaptiveStream);
    roomOptions->set_dynacast(m_settings.dynacast);
    const quint64 asyncId = m_ffi->nextAsyncId();
    connect->set_request_async_id(asyncId);
    m_connectAsyncId = asyncId;
    m_phase = Phase::connecting;
    // Registered before the request, so the answer finds its continuation however soon it comes.
    awaitCallback(asyncId, [this, options, done](const Event &event) { onConnected(event.connect(), options, done); });
    proto::FfiResponse response;
    if (!m_ffi->request(request, &response, &error)) {
        m_pending.remove(asyncId);
        m_phase = Phase::idle;
        later(done, error);
    }
}

// Turns the answer into the model, tells the library that the room is ready, then publishes the
// tracks given in the options. done is called after the last of them.
void LiveKitRoomClient::onConnected(const proto::ConnectCallback &callback, RoomConnectOptions options, RoomDone done)
{
    // disconnect() or dispose() came during the join. What the server made is given back, and done
    // is not called.
    if (m_phase == Phase::disposed)
        return abandon(m_ffi, callback);
    if (!callback.has_result()) {
        // Back to idle, so that the join can be repeated.
        m_phase = Phase::idle;
        const QString why = callback.has_error() ? text(callback.error()) : QStringLiteral("no reason given");
        qWarning().noquote() << QStringLiteral("LiveKitRoomClient: the join failed: ") + why;
        return done(QStringLiteral("the media server refused the join: ") + why);
    }
    const auto &result = callback.result();
    m_phase = Phase::connected;
    m_roomHandle = result.room().handle().id();
    m_localHandle = result.local_participant().handle().id();
    m_local = participantOf(result.local_participant().info(), true);
    // The answer lists everyone present, so it replaces the list and is not merged into it.
    m_remotes.clear();
    for (const auto &entry : result.participants()) {
        // Our model keeps participants by identity; their handles are not needed.
        m_ffi->dropHandle(entry.participant().handle().id());
        RoomParticipant participant = participantOf(entry.participant().info(), false);
        for (const auto &publication : entry.publications()) {
            // Handles of publications are kept by sid, because setSubscribed() and
            // setPreferredQuality() name a publication by its handle.
            keepPublication(text(publication.info().sid()), publication.handle().id());
            participant.publications.append(publicationOf(publication.info()));
        }
        m_remotes.append(participant);
    }
    proto::FfiRequest ready;
    // Sent once the model is filled, so that events about these participants find them in
    // m_remotes.
    ready.mutable_ready_for_room_event()->set_room_handle(m_roomHandle);
    proto::FfiResponse readyAnswer;
    m_ffi->request(ready, &readyAnswer, nullptr);
    qInfo().noquote() << QStringLiteral("LiveKitRoomClient: joined as %1 with %2 others")
                             .arg(m_local->identity)
                             .arg(m_remotes.size());

    QList<std::shared_ptr<LocalTrack>> tracks;
    // publishNext() takes from the front, so the microphone goes before the camera.
    if (options.microphone)
        tracks.append(options.microphone);
    if (options.camera)
        tracks.append(options.camera);
    publishNext(tracks, std::move(done));
}

// Publishes the tracks one at a time by calling itself from each completion: microphone, then
// camera, then the empty list, which calls done with no error even if a track was refused.
void LiveKitRoomClient::publishNext(QList<std::shared_ptr<LocalTrack>> tracks, RoomDone done)
{
    if (tracks.isEmpty())
        return done({});
    const std::shared_ptr<LocalTrack> track = tracks.takeFirst();
    // A weak pointer to m_alive expires with the room, so a completion that comes later stops
    // before it touches this.
    const std::weak_ptr<bool> alive = m_alive;
    publish(track, [this, alive, tracks, done](const QString &error) {
        if (alive.expired())
            return;
        // A track the room would not take leaves the join as it is, without that track.
        if (!error.isEmpty())
            qWarning().noquote() << QStringLiteral("LiveKitRoomClient: a track was not published: ") + error;
        publishNext(tracks, done);
    });
}

// Makes a source, then a track on it, then publishes the track and routes its media into the
// source. A step that fails gives back the handles made so far and reports through later();
// success, or a refusal by the server, is reported from the publish callback.
void LiveKitRoomClient::publish(const std::shared_ptr<LocalTrack> &track, RoomDone done, bool muted)
{
    if (m_phase != Phase::connected)
        return later(std::move(done), QStringLiteral("the room is not joined"));
    // The entry is copied into m_published, but its muted flag is a shared bool: the copy, the
    // media handlers below and setOwnTrackMuted() all see one value.
    Published entry;
    entry.track = track;
    entry.source = track->source();
    *entry.muted = muted;
    const bool audio = track->kind() == TrackKind::audio;
    QString error;
    proto::FfiRequest request;
    proto::FfiResponse response;
    if (audio) {
        auto *source = request.mutable_new_audio_source();
        source->set_type(proto::AUDIO_SOURCE_NATIVE);
        auto *processing = source->mutable_options();
        processing->set_echo_cancellation(m_settings.defaultMicrophone.echoCancellation);
        processing->set_noise_suppression(m_settings.defaultMicrophone.noiseSuppression);
        processing->set_auto_gain_control(m_settings.defaultMicrophone.autoGainControl);
        source->set_sample_rate(kSampleRate);
        source->set_num_channels(1);
        source->set_queue_size_ms(1000);
        // error stays empty when the library answered with something other than a source, so a
        // text of our own fills in.
        if (!m_ffi->request(request, &response, &error) || !response.has_new_audio_source())
            return later(std::move(done), error.isEmpty() ? QStringLiteral("no audio source was made") : error);
        entry.sourceHandle = response.new_audio_source().source().handle().id();
        request.Clear();
        request.mutable_create_audio_track()->set_name(m_settings.microphoneTrackName.toStdString());
        request.mutable_create_audio_track()->set_source_handle(entry.sourceHandle);
    } else {
        // Whatever video is not a screen share takes the camera's size, name and encoding.
        const bool screen = track->source() == TrackSource::screenShare;
        auto *source = request.mutable_new_video_source();
        source->set_type(proto::VIDEO_SOURCE_NATIVE);
        source->mutable_resolution()->set_width(
            uint32_t(screen ? m_settings.defaultScreenShare.width : m_settings.defaultCamera.width));
        source->mutable_resolution()->set_height(
            uint32_t(screen ? m_settings.defaultScreenShare.height : m_settings.defaultCamera.height));
        source->set_is_screencast(screen);
        if (!m_ffi->request(request, &response, &error) || !response.has_new_video_source())
            return later(std::move(done), error.isEmpty() ? QStringLiteral("no video source was made") : error);
        entry.sourceHandle = response.new_video_source().source().handle().id();
        request.Clear();
        request.mutable_create_video_track()->set_name(screen ? "screen" : "camera");
        request.mutable_create_video_track()->set_source_handle(entry.sourceHandle);
    }
    response.Clear();
    const bool made = m_ffi->request(request, &response, &error)
        && (audio ? response.has_create_audio_track() : response.has_create_video_track());
    // Only the source exists at this point, so it is the one handle to give back.
    if (!made) {
        m_ffi->dropHandle(entry.sourceHandle);
        return later(std::move(done), error.isEmpty() ? QStringLiteral("no track was made") : error);
    }
    entry.trackHandle = audio ? response.create_audio_track().track().handle().id()
                              : response.create_video_track().track().handle().id();
    if (muted) {
        // Muted before it is published, so the server announces it muted.
        request.Clear();
        request.mutable_local_track_mute()->set_track_handle(entry.trackHandle);
        request.mutable_local_track_mute()->set_mute(true);
        response.Clear();
        // Neither handle is in m_published yet, so nothing else would free them.
        if (!m_ffi->request(request, &response, &error)) {
            m_ffi->dropHandle(entry.trackHandle);
            m_ffi->dropHandle(entry.sourceHandle);
            return later(std::move(done), error);
        }
    }

    request.Clear();
    auto *publish = request.mutable_publish_track();
    publish->set_local_participant_handle(m_localHandle);
    publish->set_track_handle(entry.trackHandle);
    auto *publishOptions = publish->mutable_options();
    publishOptions->set_source(wireSource(track->source()));
    if (!audio) {
        const VideoEncoding &encoding
            = track->source() == TrackSource::screenShare ? m_settings.screenShareEncoding : m_settings.cameraEncoding;
        // Any preference other than exactly H264 gives VP8, an empty one included.
        publishOptions->set_video_codec(m_settings.preferredVideoCodec == QLatin1String("H264") ? proto::H264
                                                                                                : proto::VP8);
        publishOptions->set_simulcast(m_settings.simulcast);
        publishOptions->mutable_video_encoding()->set_max_bitrate(uint64_t(encoding.maxBitrate));
        publishOptions->mutable_video_encoding()->set_max_framerate(encoding.maxFrameRate);
    }
    const quint64 asyncId = m_ffi->nextAsyncId();
    publish->set_request_async_id(asyncId);
    // Added before the server has answered, with an empty sid. unpublish() and releaseAll() can
    // thus withdraw the track meanwhile, and the callback notices by not finding it.
    m_published.append(entry);
    awaitCallback(asyncId, [this, track, done, muted](const Event &event) {
        Published *mine = nullptr;
        // Searched again by track, because the list may have changed or moved in memory since the
        // request.
        for (Published &candidate : m_published) {
            if (candidate.track == track)
                mine = &candidate;
        }
        const auto &callback = event.publish_track();
        // Whoever withdrew the entry has dropped its track and source handles already; only the
        // handle of the new publication is left to free.
        if (!mine) {
            if (callback.has_publication())
                m_ffi->dropHandle(callback.publication().handle().id());
            return done(QStringLiteral("the track was withdrawn while it was published"));
        }
        if (!callback.has_publication()) {
            const QString why = callback.has_error() ? text(callback.error()) : QStringLiteral("no reason given");
            // The handlers come off before the source handle they write to is dropped.
            track->setAudioHandler({});
            track->setVideoHandler({});
            m_ffi->dropHandle(mine->trackHandle);
            m_ffi->dropHandle(mine->sourceHandle);
            m_published.removeIf([&track](const Published &p) { return p.track == track; });
            return done(QStringLiteral("the media server refused the track: ") + why);
        }
        // The sid names the publication from here on; the library ends its own at leaving.
        m_ffi->dropHandle(callback.publication().handle().id());
        mine->sid = text(callback.publication().info().sid());
        if (m_local) {
            TrackPublication publication = publicationOf(callback.publication().info());
            // Muted if the server says so or if it was asked for here. isMuted() reads this value
            // when the device is changed later.
            publication.muted = publication.muted || muted;
            m_local->publications.append(publication);
        }
        done({});
    });
    response.Clear();
    if (!m_ffi->request(request, &response, &error)) {
        // No answer follows a request that was not taken, so the continuation and the entry are
        // undone here.
        m_pending.remove(asyncId);
        m_ffi->dropHandle(entry.trackHandle);
        m_ffi->dropHandle(entry.sourceHandle);
        // Nothing else was appended since, so the last entry is the one added above.
        m_published.removeLast();
        return later(std::move(done), error);
    }

    // The track's media into the library's source from here on.
    const quint64 sourceHandle = entry.sourceHandle;
    // The handlers belong to the track, which its owner may keep longer than the room, hence the
    // guarded pointer.
    const QPointer<LiveKitRoomClient> self(this);
    const QString trackId = track->id();
    const std::shared_ptr<bool> silenced = entry.muted;
    if (audio) {
        track->setAudioHandler([self, sourceHandle, trackId, silenced](const QByteArray &in, int rate, int channels) {
            if (!self || self->m_phase != Phase::connected || channels <= 0 || in.isEmpty())
                return;
            // While muted, silence of the same length is sent, so the source goes on getting
            // blocks at the same pace.
            const QByteArray pcm = *silenced ? QByteArray(in.size(), '\0') : in;
            // Tapped under the track's id, the key that createAudioVisualizer() picks for own
            // tracks, and after muting, so the bands rest while muted.
            self->tapAudio(trackId, pcm, channels);
            proto::FfiRequest capture;
            auto *frame = capture.mutable_capture_audio_frame();
            frame->set_source_handle(sourceHandle);
            const quint64 id = self->m_ffi->nextAsyncId();
            frame->set_request_async_id(id);
            auto *buffer = frame->mutable_buffer();
            buffer->set_data_ptr(reinterpret_cast<quintptr>(pcm.constData()));
            buffer->set_num_channels(uint32_t(channels));
            buffer->set_sample_rate(uint32_t(rate));
            // Bytes to samples per channel: 960 bytes of 16-bit mono are 960 / 2 / 1 = 480, which
            // is 10 ms at 48 kHz.
            buffer->set_samples_per_channel(uint32_t(pcm.size() / qsizetype(sizeof(qint16)) / channels));
            // The library reads the samples later, on its thread: they live until it says so.
            self->m_audioInFlight.insert(id, pcm);
            self->awaitCallback(id, [self, id](const Event &) {
                if (self)
                    self->m_audioInFlight.remove(id);
            });
            proto::FfiResponse answer;
            // A request that failed gets no callback, so the continuation and the kept samples are
            // removed here.
            if (!self->m_ffi->request(capture, &answer, nullptr)) {
                self->m_pending.remove(id);
                self->m_audioInFlight.remove(id);
            }
        });
    } else {
        track->setVideoHandler([self, sourceHandle, silenced](const QImage &frame) {
            if (!self || self->m_phase != Phase::connected || frame.isNull())
                return;
            QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
            // fill() detaches the image first, so the track's own frame is not blackened even if
            // the conversion shared its pixels.
            if (*silenced)
                rgba.fill(Qt::black);
            proto::FfiRequest capture;
            auto *request = capture.mutable_capture_video_frame();
            request->set_source_handle(sourceHandle);
            // Qt gives milliseconds and the field takes microseconds: 1500 becomes 1500000.
            request->set_timestamp_us(QDateTime::currentMSecsSinceEpoch() * 1000);
            request->set_rotation(proto::VIDEO_ROTATION_0);
            auto *buffer = request->mutable_buffer();
            buffer->set_type(proto::RGBA);
            buffer->set_width(uint32_t(rgba.width()));
            buffer->set_height(uint32_t(rgba.height()));
            buffer->set_data_ptr(reinterpret_cast<quintptr>(rgba.constBits()));
            // Taken from the image and not worked out from the width, so it is right for whatever
            // row length QImage uses.
            buffer->set_stride(uint32_t(rgba.bytesPerLine()));
            // The library copies the frame before it answers.
            proto::FfiResponse answer;
            // The result is ignored: a frame the library does not take is skipped, and the next
            // one is tried as usual.
            self->m_ffi->request(capture, &answer, nullptr);
        });
    }
}

// Withdraws the own track of a source at once, without waiting for the server; with no such track
// it does nothing. Handlers go first and handles later, so no frame reaches a source that was
// given up.
void LiveKitRoomClient::unpublish(TrackSource source)
{
    Published *entry = published(source);
    if (!entry)
        return;
    entry->track->setAudioHandler({});
    entry->track->setVideoHandler({});
    // An empty sid means that the publish request is still unanswered, and there is no name yet to
    // give the server. Its callback then finds no entry and reports the track as withdrawn.
    if (m_phase == Phase::connected && !entry->sid.isEmpty()) {
        proto::FfiRequest request;
        auto *unpublish = request.mutable_unpublish_track();
        unpublish->set_local_participant_handle(m_localHandle);
        unpublish->set_track_sid(entry->sid.toStdString());
        unpublish->set_stop_on_unpublish(true);
        unpublish->set_request_async_id(m_ffi->nextAsyncId());
        proto::FfiResponse response;
        m_ffi->request(request, &response, nullptr);
    }
    if (m_local) {
        const QString sid = entry->sid;
        m_local->publications.removeIf([&sid](const TrackPublication &p) { return p.sid == sid; });
    }
    m_ffi->dropHandle(entry->trackHandle);
    m_ffi->dropHandle(entry->sourceHandle);
    // ours marks a track that startAndPublish() started. A track the caller passed in with the
    // join goes on running, as it is the caller's to stop.
    if (entry->ours)
        entry->track->stop();
    // Copied out, because the removal destroys the entry it would otherwise be read from.
    const auto track = entry->track;
    m_published.removeIf([&track](const Published &p) { return p.track == track; });
}

// A continuation runs at most once, since onEvent() takes it out before calling it. Code that
// registers one and then fails to send must remove it again.
void LiveKitRoomClient::awaitCallback(quint64 asyncId, std::function<void(const Event &)> then)
{
    m_pending.insert(asyncId, std::move(then));
}

void LiveKitRoomClient::onEvent(const Event &event)
{
    quint64 asyncId = 0;
    switch (event.message_case()) {
    case Event::kConnect: asyncId = event.connect().async_id(); break;
    case Event::kDisconnect: asyncId = event.disconnect().async_id(); break;
    case Event::kPublishTrack: asyncId = event.publish_track().async_id(); break;
    case Event::kUnpublishTrack: asyncId = event.unpublish_track().async_id(); break;
    case Event::kCaptureAudioFrame: asyncId = event.capture_audio_frame().async_id(); break;
    case Event::kRoomEvent:
        // Every client gets the events of all rooms, so they are sorted by room handle. Zero means
        // that this client has no room at the moment.
        if (m_roomHandle != 0 && event.room_event().room_handle() == m_roomHandle)
            onRoomEvent(event.room_event());
        return;
    default: return;
    }
    const auto found = m_pending.find(asyncId);
    // Finding nothing is normal: some requests are sent with an id nobody waits for, and answers
    // meant for other rooms pass through here too.
    if (found == m_pending.end())
        return;
    // Copied and erased before the call, because the continuation may add entries to m_pending or
    // destroy the room.
    const std::function<void(const Event &)> then = found.value();
    m_pending.erase(found);
    then(event);
}

// Where an event changes the model, the change is made before raise(), so a listener that asks the
// room finds the new state.
void LiveKitRoomClient::onRoomEvent(const proto::RoomEvent &event)
{
    using Kind = RoomEvent::Kind;
    switch (event.message_case()) {
    case proto::RoomEvent::kParticipantConnected: {
        const auto &owned = event.participant_connected().info();
        m_ffi->dropHandle(owned.handle().id());
        RoomParticipant participant = participantOf(owned.info(), false);
        const QString identity = participant.identity;
        // Someone who comes back under the same identity replaces the old entry, so an identity is
        // in m_remotes once.
        m_remotes.removeIf([&identity](const RoomParticipant &p) { return p.identity == identity; });
        m_remotes.append(participant);
        return raise(Kind::participantConnected, identity);
    }
    case proto::RoomEvent::kParticipantDisconnected: {
        const QString identity = text(event.participant_disconnected().participant_identity());
        if (RoomParticipant *gone = remote(identity)) {
            for (const TrackPublication &publication : gone->publications) {
                // True tells forget() to leave the track's own handle alone; the stream's handle
                // is still dropped.
                forget(publication.sid, true);
                dropPublication(publication.sid);
            }
        }
        // Comes after the loop, as gone points into this list.
        m_remotes.removeIf([&identity](const RoomParticipant &p) { return p.identity == identity; });
        return raise(Kind::participantDisconnected, identity, {},
                     reasonText(event.participant_disconnected().disconnect_reason()));
    }
    case proto::RoomEvent::kTrackPublished: {
        const auto &owned = event.track_published().publication();
        const QString identity = text(event.track_published().participant_identity());
        const TrackPublication publication = publicationOf(owned.info());
        keepPublication(publication.sid, owned.handle().id());
        if (RoomParticipant *participant = remote(identity)) {
            // An entry of the same sid is replaced, so a track already listed in the join's answer
            // does not appear twice.
            participant->publications.removeIf(
                [&publication](const TrackPublication &p) { return p.sid == publication.sid; });
            participant->publications.append(publication);
        }
        return raise(Kind::trackPublished, identity, publication.sid);
    }
    case proto::RoomEvent::kTrackUnpublished: {
        const QString identity = text(event.track_unpublished().participant_identity());
        const QString sid = text(event.track_unpublished().publication_sid());
        // Both the stream and the publication end here, in contrast to an unsubscribed track,
        // whose publication stays.
        forget(sid, true);
        dropPublication(sid);
        if (RoomParticipant *participant = remote(identity))
            participant->publications.removeIf([&sid](const TrackPublication &p) { return p.sid == sid; });
        return raise(Kind::trackUnpublished, identity, sid);
    }
    case proto::RoomEvent::kTrackSubscribed: {
        const QString identity = text(event.track_subscribed().participant_identity());
        const auto &track = event.track_subscribed().track();
        // The stream is set up before the event is raised, so a listener can make a view or a
        // visualizer for the track at once.
        receive(identity, track);
        return raise(Kind::trackSubscribed, identity, text(track.info().sid()));
    }
    case proto::RoomEvent::kTrackUnsubscribed: {
        const QString identity = text(event.track_unsubscribed().participant_identity());
        const QString sid = text(event.track_unsubscribed().track_sid());
        // Only the stream goes. The publication and its handle stay, so setSubscribed() can ask
        // for the track again.
        forget(sid, true);
        if (RoomParticipant *participant = remote(identity)) {
            for (TrackPublication &publication : participant->publications) {
                if (publication.sid == sid)
                    publication.subscribed = false;
            }
        }
        return raise(Kind::trackUnsubscribed, identity, sid);
    }
    case proto::RoomEvent::kTrackMuted:
    case proto::RoomEvent::kTrackUnmuted: {
        // The two events share this path, and this flag tells which of them came.
        const bool muted = event.has_track_muted();
        const QString identity
            = text(muted ? event.track_muted().participant_identity() : event.track_unmuted().participant_identity());
        const QString sid = text(muted ? event.track_muted().track_sid() : event.track_unmuted().track_sid());
        const auto mark = [&sid, muted](RoomParticipant &participant) {
            for (TrackPublication &publication : participant.publications) {
                if (publication.sid == sid)
                    publication.muted = muted;
            }
        };
        // The own participant is not in m_remotes, so it is tried when no other has the identity.
        if (RoomParticipant *participant = remote(identity))
            mark(*participant);
        else if (m_local && m_local->identity == identity)
            mark(*m_local);
        return raise(muted ? Kind::trackMuted : Kind::trackUnmuted, identity, sid);
    }
    case proto::RoomEvent::kActiveSpeakersChanged: {
        QStringList speaking;
        for (const auto &identity : event.active_speakers_changed().participant_identities())
            speaking.append(text(identity));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto mark = [&speaking, now](RoomParticipant &participant) {
            // indexOf() gives -1 for someone not speaking. The first on the list gets a level of
            // 1, the second 1/2, the third 1/3, and those not listed 0.
            const int rank = int(speaking.indexOf(participant.identity));
            participant.isSpeaking = rank >= 0;
            // The server ranks the speakers loudest first; the rank stands in for the level.
            participant.audioLevel = rank >= 0 ? 1.0 / (rank + 1) : 0;
            // Those not speaking keep the time they last did.
            if (rank >= 0)
                participant.lastSpokeAtMs = now;
        };
        for (RoomParticipant &participant : m_remotes)
            mark(participant);
        if (m_local)
            mark(*m_local);
        // Raised for those who speak now; someone who fell silent is updated in the model without
        // an event.
        for (const QString &identity : speaking)
            raise(Kind::speakingChanged, identity);
        return;
    }
    // publish() and unpublish() keep the list of own publications, so the three events about own
    // tracks are only passed on.
    case proto::RoomEvent::kLocalTrackPublished:
        return raise(Kind::localTrackPublished, m_local ? m_local->identity : QString(),
                     text(event.local_track_published().track_sid()));
    case proto::RoomEvent::kLocalTrackUnpublished:
        return raise(Kind::localTrackUnpublished, m_local ? m_local->identity : QString(),
                     text(event.local_track_unpublished().publication_sid()));
    case proto::RoomEvent::kLocalTrackSubscribed:
        return raise(Kind::localTrackSubscribed, m_local ? m_local->identity : QString(),
                     text(event.local_track_subscribed().track_sid()));
    case proto::RoomEvent::kRoomMetadataChanged:
        return raise(Kind::roomMetadataChanged, {}, {}, text(event.room_metadata_changed().metadata()));
    case proto::RoomEvent::kParticipantMetadataChanged: {
        const QString identity = text(event.participant_metadata_changed().participant_identity());
        if (RoomParticipant *participant = remote(identity))
            participant->metadata = text(event.participant_metadata_changed().metadata());
        return raise(Kind::participantMetadataUpdated, identity, {},
                     text(event.participant_metadata_changed().metadata()));
    }
    case proto::RoomEvent::kParticipantNameChanged: {
        const QString identity = text(event.participant_name_changed().participant_identity());
        if (RoomParticipant *participant = remote(identity))
            participant->name = text(event.participant_name_changed().name());
        return raise(Kind::participantNameUpdated, identity, {}, text(event.participant_name_changed().name()));
    }
    // The phase stays connected, so requests are still accepted during a reconnection.
    case proto::RoomEvent::kReconnecting: return raise(Kind::reconnecting);
    case proto::RoomEvent::kDisconnected: {
        // The room has ended under us (the server gone, the network lost, the library's
        // reconnection given up): nothing of it is live any more, and a leave has nothing to do.
        const QString reason = reasonText(event.disconnected().reason());
        if (event.disconnected().reason() != proto::CLIENT_INITIATED)
            qWarning().noquote() << QStringLiteral("LiveKitRoomClient: the room's connection ended: ") + reason;
        // Idle and emptied before the listeners hear of it, so one of them may start a new join
        // from this event.
        m_phase = Phase::idle;
        releaseAll();
        return raise(Kind::roomDisconnected, {}, {}, reason);
    }
    default: return;
    }
}

// Opens a stream on a subscribed track and routes its frames by sid. The track is recorded even if
// no stream could be opened, so that its handle is given back later.
void LiveKitRoomClient::receive(const QString &identity, const proto::OwnedTrack &track)
{
    const QString sid = text(track.info().sid());
    // If the same sid is subscribed again, the former stream and its handles are given up first.
    forget(sid);
    Received received;
    received.trackHandle = track.handle().id();
    // Any kind that is not video is received as audio.
    received.kind = track.info().kind() == proto::KIND_VIDEO ? TrackKind::video : TrackKind::audio;
    proto::FfiRequest request;
    proto::FfiResponse response;
    if (received.kind == TrackKind::video) {
        auto *stream = request.mutable_new_video_stream();
        stream->set_track_handle(received.trackHandle);
        stream->set_type(proto::VIDEO_STREAM_NATIVE);
        stream->set_format(proto::RGBA);
        stream->set_normalize_stride(true);
    } else {
        auto *stream = request.mutable_new_audio_stream();
        stream->set_track_handle(received.trackHandle);
        stream->set_type(proto::AUDIO_STREAM_NATIVE);
        // One channel at the common rate is what play() and mixOut() work with, so blocks of
        // different tracks can be added sample by sample.
        stream->set_sample_rate(kSampleRate);
        stream->set_num_channels(1);
    }
    QString error;
    if (m_ffi->request(request, &response, &error)) {
        if (response.has_new_video_stream())
            received.streamHandle = response.new_video_stream().stream().handle().id();
        else if (response.has_new_audio_stream())
            received.streamHandle = response.new_audio_stream().stream().handle().id();
    }
    if (received.streamHandle == 0)
        qWarning().noquote() << QStringLiteral("LiveKitRoomClient: no stream for the track %1: %2").arg(sid, error);
    m_received.insert(sid, received);
    if (RoomParticipant *participant = remote(identity)) {
        for (TrackPublication &publication : participant->publications) {
            if (publication.sid == sid)
                publication.subscribed = true;
        }
    }
    if (received.streamHandle == 0)
        return;
    const QPointer<LiveKitRoomClient> self(this);
    if (received.kind == TrackKind::video) {
        m_ffi->setVideoFrameHandler(received.streamHandle, [self, sid](const QImage &frame) {
            if (!self)
                return;
            // Looked up for each frame and not kept as a pointer, because entries of m_received
            // move and vanish as tracks come and go.
            const auto found = self->m_received.find(sid);
            if (found == self->m_received.end())
                return;
            // Kept for createVideoView(), so that a new view has a picture before the next frame
            // arrives.
            found->lastFrame = frame;
            // A view may be deleted by its parent widget at any moment; dead ones are swept out
            // before the loop uses them.
            found->views.removeIf([](const QPointer<QtVideoView> &view) { return view.isNull(); });
            for (const QPointer<QtVideoView> &view : std::as_const(found->views))
                view->setImage(frame);
        });
    } else {
        // The rate is not looked at, since the stream was asked for kSampleRate.
        m_ffi->setAudioFrameHandler(received.streamHandle, [self, sid](const QByteArray &pcm, int, int channels) {
            if (!self)
                return;
            self->tapAudio(sid, pcm, channels);
            self->play(sid, pcm, channels);
        });
    }
}

// Ends the reception of one track. An unknown sid is ignored, so a second call does no harm.
// trackFreed tells whether the track's handle is left alone or dropped here.
void LiveKitRoomClient::forget(const QString &trackSid, bool trackFreed)
{
    const auto found = m_received.find(trackSid);
    if (found == m_received.end())
        return;
    if (found->streamHandle != 0) {
        m_ffi->removeStreamHandlers(found->streamHandle);
        m_ffi->dropHandle(found->streamHandle);
    }
    if (!trackFreed)
        m_ffi->dropHandle(found->trackHandle);
    m_received.erase(found);
    // Samples still waiting are thrown away, so the track leaves the mix at once.
    m_playQueues.remove(trackSid);
}

// Appends a block to the track's own queue, from which mixOut() takes on its timer. The speaker is
// opened by the first block, and again by the next one after switchAudioOutput() has closed it.
void LiveKitRoomClient::play(const QString &trackSid, const QByteArray &pcm, int channels)
{
    if (channels != 1)
        return;
    if (!m_output) {
        // The default stands unless the chosen device is present: an empty choice, or the id of a
        // device that was unplugged, falls back to it.
        QAudioDevice device = QMediaDevices::defaultAudioOutput();
        for (const QAudioDevice &candidate : QMediaDevices::audioOutputs()) {
            if (!m_audioOutput.isEmpty() && QString::fromUtf8(candidate.id()) == m_audioOutput)
                device = candidate;
        }
        // A machine without a speaker hears nothing; the levels still move.
        if (device.isNull())
            return;
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_output = std::make_unique<QAudioSink>(device, format);
        m_outputDevice = m_output->start();
        // m_output stays set after a failure, so the warning comes once and not with each block.
        // switchAudioOutput() or releaseAll() resets it and so allows another attempt.
        if (!m_outputDevice) {
            qWarning() << "LiveKitRoomClient: the speaker did not open; remote audio is not played";
            return;
        }
        m_mixTimer = new QTimer(this);
        m_mixTimer->setInterval(10);
        QObject::connect(m_mixTimer, &QTimer::timeout, this, &LiveKitRoomClient::mixOut);
        m_mixTimer->start();
    }
    QByteArray &queue = m_playQueues[trackSid];
    queue += pcm;
    // More than 200 ms behind: the oldest goes, so the room stays live.
    constexpr qsizetype most = kSampleRate / 5 * qsizetype(sizeof(qint16));
    // The limit is 48000 / 5 = 9600 samples, or 19200 bytes. A queue of 20160 bytes loses its
    // first 960, which is one block of 10 ms.
    if (queue.size() > most)
        queue.remove(0, queue.size() - most);
}

// Adds up to 10 ms from each queue into one block for the speaker, which itself knows nothing of
// tracks.
void LiveKitRoomClient::mixOut()
{
    if (!m_outputDevice)
        return;
    // 480 samples, as many as play in the 10 ms between two timeouts.
    constexpr int frames = kSampleRate / 100;
    // Summed as int, because 16 bits would overflow: 30000 + 10000 is 40000, which the clamp below
    // turns into 32767.
    QList<int> mixed(frames, 0);
    bool any = false;
    for (auto queue = m_playQueues.begin(); queue != m_playQueues.end(); ++queue) {
        // A queue with less than a block gives what it has, and the rest of the block counts as
        // silence for that track.
        const qsizetype bytes = std::min<qsizetype>(queue->size(), frames * qsizetype(sizeof(qint16)));
        const auto *samples = reinterpret_cast<const qint16 *>(queue->constData());
        for (qsizetype i = 0; i < bytes / qsizetype(sizeof(qint16)); ++i)
            mixed[i] += samples[i];
        queue->remove(0, bytes);
        any = any || bytes > 0;
    }
    // With every queue empty nothing is written, so no silence piles up ahead of the next voice.
    if (!any)
        return;
    QByteArray out(frames * qsizetype(sizeof(qint16)), Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(out.data());
    for (int i = 0; i < frames; ++i)
        samples[i] = qint16(std::clamp(mixed[i], -32768, 32767));
    m_outputDevice->write(out);
}

void LiveKitRoomClient::tapAudio(const QString &trackKey, const QByteArray &pcm, int channels)
{
    const auto found = m_audioTaps.constFind(trackKey);
    if (found == m_audioTaps.constEnd())
        return;
    // Iterated as a copy, since a tap may destroy its visualizer, which takes an entry out of
    // m_audioTaps.
    const QHash<int, AudioTap> taps = found.value();
    for (const AudioTap &tap : taps)
        tap(pcm, channels);
}

// Tells each living listener in the order they were created, on the thread that dispatched the
// event.
void LiveKitRoomClient::raise(RoomEvent::Kind kind, const QString &identity, const QString &trackId,
                              const QString &value)
{
    RoomEvent event;
    event.kind = kind;
    event.identity = identity;
    event.trackId = trackId;
    event.value = value;
    m_listeners.removeIf([](const std::weak_ptr<Listener> &listener) { return listener.expired(); });
    // A listener may add others or destroy the room while it is called. The loop therefore runs
    // over a copy and tests m_alive before each one.
    const QList<std::weak_ptr<Listener>> listeners = m_listeners;
    const std::weak_ptr<bool> alive = m_alive;
    for (const std::weak_ptr<Listener> &weak : listeners) {
        if (alive.expired())
            return;
        // The locked pointer keeps the listener in being while its handler runs, even if that
        // handler lets go of it.
        if (const auto listener = weak.lock())
            listener->hear(event);
    }
}

// When joined, done waits for the library's answer, and until then the phase stays connected. In
// any other phase there is nobody to wait for.
void LiveKitRoomClient::disconnect(RoomDone done)
{
    if (m_phase != Phase::connected) {
        // Nothing joined (or a join under way, which then ends unjoined).
        if (m_phase == Phase::connecting)
            m_phase = Phase::disposed;
        releaseAll();
        // Leaving a room that was not joined is no error.
        return later(std::move(done), {});
    }
    proto::FfiRequest request;
    request.mutable_disconnect()->set_room_handle(m_roomHandle);
    request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
    const quint64 asyncId = m_ffi->nextAsyncId();
    request.mutable_disconnect()->set_request_async_id(asyncId);
    // The continuation is held by m_pending, a member of this room, so it is gone when the room is
    // and may use this directly.
    awaitCallback(asyncId, [this, done](const Event &) {
        m_phase = Phase::idle;
        releaseAll();
        done({});
    });
    proto::FfiResponse response;
    QString error;
    // The room is released even if the request could not be sent; the caller gets the error, but
    // no half-joined room stays behind.
    if (!m_ffi->request(request, &response, &error)) {
        m_pending.remove(asyncId);
        m_phase = Phase::idle;
        releaseAll();
        later(std::move(done), error);
    }
}

// Leaves without waiting for the answer and for good: connect() refuses a disposed room.
void LiveKitRoomClient::dispose()
{
    if (m_phase == Phase::connected && m_ffi && !m_ffi->isDisposed()) {
        proto::FfiRequest request;
        request.mutable_disconnect()->set_room_handle(m_roomHandle);
        request.mutable_disconnect()->set_request_async_id(m_ffi->nextAsyncId());
        proto::FfiResponse response;
        m_ffi->request(request, &response, nullptr);
    }
    // Read before the phase is overwritten, as it decides below whether the continuations are
    // kept.
    const bool connecting = m_phase == Phase::connecting;
    m_phase = Phase::disposed;
    releaseAll();
    m_listeners.clear();
    // A join under way keeps its callback, which leaves and frees what the server made.
    if (!connecting)
        m_pending.clear();
}

// Stops own media, closes the speaker, gives back the handles and empties the model. A request
// that names the room has to be sent before this, as the room handle goes here too.
void LiveKitRoomClient::releaseAll()
{
    for (Published &entry : m_published) {
        // The handlers come off first, so no frame is written to a source whose handle is dropped
        // further down.
        entry.track->setAudioHandler({});
        entry.track->setVideoHandler({});
        if (entry.ours)
            entry.track->stop();
    }
    if (m_mixTimer)
        m_mixTimer->stop();
    if (m_output)
        m_output->stop();
    m_output.reset();
    // The device belongs to the sink and is invalid once the sink is gone, so both are cleared
    // together.
    m_outputDevice = nullptr;
    m_playQueues.clear();
    // Null if the library was never loaded, and then there are no handles either.
    if (m_ffi) {
        for (const Published &entry : std::as_const(m_published)) {
            m_ffi->dropHandle(entry.trackHandle);
            m_ffi->dropHandle(entry.sourceHandle);
        }
        // The keys are copied because forget() erases from the table being walked.
        const QStringList sids = m_received.keys();
        for (const QString &sid : sids)
            forget(sid);
        for (const quint64 handle : std::as_const(m_remotePublications))
            m_ffi->dropHandle(handle);
        m_ffi->dropHandle(m_localHandle);
        m_ffi->dropHandle(m_roomHandle);
    }
    m_published.clear();
    m_received.clear();
    m_remotePublications.clear();
    // Set to zero so that a second call, as when the room's end and the answer to a leave both
    // arrive, drops nothing twice.
    m_localHandle = 0;
    m_roomHandle = 0;
    m_local.reset();
    m_remotes.clear();
}

// The pointer leads into m_remotes and is good only until that list next changes; null if nobody
// has the identity.
RoomParticipant *LiveKitRoomClient::remote(const QString &identity)
{
    for (RoomParticipant &participant : m_remotes) {
        if (participant.identity == identity)
            return &participant;
    }
    return nullptr;
}

// The pointer leads into m_published, so it must not be kept across a publish() or unpublish().
LiveKitRoomClient::Published *LiveKitRoomClient::published(TrackSource source)
{
    for (Published &entry : m_published) {
        if (entry.source == source)
            return &entry;
    }
    return nullptr;
}

// Publications are left empty here; the join's answer and the published events add them.
RoomParticipant LiveKitRoomClient::participantOf(const proto::ParticipantInfo &info, bool isLocal)
{
    RoomParticipant participant;
    participant.sid = text(info.sid());
    participant.identity = text(info.identity());
    participant.name = text(info.name());
    participant.metadata = text(info.metadata());
    participant.isLocal = isLocal;
    // Without a positive time the default of the field stays.
    if (info.joined_at() > 0)
        participant.joinedAtSeconds = info.joined_at();
    return participant;
}

// subscribed is not set here: receive() marks it when the track itself arrives.
TrackPublication LiveKitRoomClient::publicationOf(const proto::TrackPublicationInfo &info)
{
    TrackPublication publication;
    publication.sid = text(info.sid());
    publication.name = text(info.name());
    publication.kind = info.kind() == proto::KIND_AUDIO ? TrackKind::audio : TrackKind::video;
    publication.source = sourceOf(info.source());
    publication.muted = info.muted();
    return publication;
}

// Starts the capture first and only then withdraws the track published from the same source. A
// device that does not open thus leaves the old track running.
void LiveKitRoomClient::startAndPublish(const std::shared_ptr<LocalTrack> &track, RoomDone done)
{
    const std::weak_ptr<bool> alive = m_alive;
    track->start([this, alive, track, done](const QString &error) {
        if (alive.expired())
            return;
        if (!error.isEmpty()) {
            track->stop();
            return done(error);
        }
        // The room may have been left while the device was opening; the capture is stopped again,
        // as nothing else would do it.
        if (m_phase != Phase::connected) {
            track->stop();
            return done(QStringLiteral("the room is not joined"));
        }
        // Read before unpublish(), which removes the publication it is read from. A muted
        // microphone so stays muted when the device is changed.
        const bool muted = isMuted(track->source());
        unpublish(track->source());
        publish(
            track,
            [this, alive, track, done](const QString &publishError) {
                if (alive.expired())
                    return;
                // Once marked as ours the track is stopped by unpublish() or releaseAll(). If
                // publishing failed it is in no list and has to be stopped here.
                if (publishError.isEmpty()) {
                    if (Published *entry = published(track->source()))
                        entry->ours = true;
                } else {
                    track->stop();
                }
                done(publishError);
            },
            muted);
    });
}

// Answers from the own participant's publication, and false when nothing from that source is
// published.
bool LiveKitRoomClient::isMuted(TrackSource source) const
{
    if (!m_local)
        return false;
    for (const Published &entry : m_published) {
        // An entry without a sid is not answered yet and has no publication to read from.
        if (entry.source != source || entry.sid.isEmpty())
            continue;
        for (const TrackPublication &publication : m_local->publications) {
            if (publication.sid == entry.sid)
                return publication.muted;
        }
    }
    return false;
}

// The settings supply all but the device. A track maker, when set, takes the place of the Qt
// microphone.
std::shared_ptr<LocalTrack> LiveKitRoomClient::makeMicrophone(const QString &deviceId, QString *error)
{
    AudioCaptureOptions capture = m_settings.defaultMicrophone;
    capture.deviceId = deviceId;
    if (m_trackMaker)
        return m_trackMaker->createMicrophoneTrack(capture, error);
    return QtMicrophoneTrack::create(capture, error);
}

std::shared_ptr<LocalTrack> LiveKitRoomClient::makeCamera(const QString &deviceId, QString *error)
{
    CameraCaptureOptions capture = m_settings.defaultCamera;
    capture.deviceId = deviceId;
    if (m_trackMaker)
        return m_trackMaker->createCameraTrack(capture, error);
    return QtCameraTrack::create(capture, error);
}

// The capture goes on while muted: the media handlers read the shared flag and send silence or
// black frames in place of the real ones.
void LiveKitRoomClient::setOwnTrackMuted(const Published &entry, bool muted, RoomDone done)
{
    proto::FfiRequest request;
    request.mutable_local_track_mute()->set_track_handle(entry.trackHandle);
    request.mutable_local_track_mute()->set_mute(muted);
    proto::FfiResponse response;
    QString error;
    m_ffi->request(request, &response, &error);
    // The flag and the model change only if the library took the request, so the three do not
    // drift apart.
    if (error.isEmpty())
        *entry.muted = muted;
    if (m_local && error.isEmpty()) {
        for (TrackPublication &publication : m_local->publications) {
            if (publication.sid == entry.sid)
                publication.muted = muted;
        }
    }
    later(std::move(done), error);
}

// A published track is only muted or unmuted, so switching off and on again does not reopen the
// device. Without one, switching off has nothing to do, and switching on makes, starts and
// publishes a track.
void LiveKitRoomClient::switchOwnTrack(TrackSource source, bool enabled,
                                       const std::function<std::shared_ptr<LocalTrack>(QString *)> &make, RoomDone done)
{
    if (m_phase != Phase::connected)
        return later(std::move(done), QStringLiteral("the room is not joined"));
    if (Published *entry = published(source))
        return setOwnTrackMuted(*entry, !enabled, std::move(done));
    if (!enabled)
        return later(std::move(done), {});
    QString error;
    // Called only when a track is really needed, so the device is left alone in the other cases.
    const std::shared_ptr<LocalTrack> track = make(&error);
    if (!track)
        return later(std::move(done), error);
    startAndPublish(track, std::move(done));
}

// Uses the device last given to switchAudioInput(), even if it was chosen before the join.
void LiveKitRoomClient::setMicrophoneEnabled(bool enabled, RoomDone done)
{
    switchOwnTrack(
        TrackSource::microphone, enabled, [this](QString *error) { return makeMicrophone(m_audioInput, error); },
        std::move(done));
}

void LiveKitRoomClient::setCameraEnabled(bool enabled, RoomDone done)
{
    switchOwnTrack(
        TrackSource::camera, enabled, [this](QString *error) { return makeCamera(m_videoInput, error); },
        std::move(done));
}

// Unlike microphone and camera, a share that ends is withdrawn and not muted, so its capture stops
// and the next one may show another source.
void LiveKitRoomClient::setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done)
{
    if (!enabled) {
        unpublish(TrackSource::screenShare);
        return later(std::move(done), {});
    }
    ScreenShareTrackOptions options;
    options.sourceId = sourceId;
    options.capture = m_settings.defaultScreenShare;
    options.encoding = m_settings.screenShareEncoding;
    options.maxFrameRate = m_settings.screenShareEncoding.maxFrameRate;
    publishScreenShare(options, std::move(done));
}

void LiveKitRoomClient::publishScreenShare(const ScreenShareTrackOptions &options, RoomDone done)
{
    if (m_phase != Phase::connected)
        return later(std::move(done), QStringLiteral("the room is not joined"));
    QString error;
    const std::shared_ptr<LocalTrack> screen = QtScreenTrack::create(options, &error);
    if (!screen)
        return later(std::move(done), error);
    // A share already running is replaced by startAndPublish(), but only once the new one has
    // started.
    startAndPublish(screen, std::move(done));
}

void LiveKitRoomClient::restartCamera(bool, RoomDone done)
{
    // A desktop's cameras are no front and back pair: the same camera starts again.
    if (m_phase != Phase::connected)
        return later(std::move(done), QStringLiteral("the room is not joined"));
    Published *entry = published(TrackSource::camera);
    if (!entry)
        return later(std::move(done), QStringLiteral("no camera track is published"));
    QString error;
    // The device is read from the entry now, because startAndPublish() later removes it.
    const std::shared_ptr<LocalTrack> camera = makeCamera(entry->track->deviceId(), &error);
    if (!camera)
        return later(std::move(done), error);
    startAndPublish(camera, std::move(done));
}

// The choice is remembered in any case. With no microphone published there is nothing to exchange,
// and that counts as success.
void LiveKitRoomClient::switchAudioInput(const QString &deviceId, RoomDone done)
{
    m_audioInput = deviceId;
    if (m_phase != Phase::connected || !published(TrackSource::microphone))
        return later(std::move(done), {});
    QString error;
    const std::shared_ptr<LocalTrack> microphone = makeMicrophone(deviceId, &error);
    if (!microphone)
        return later(std::move(done), error);
    startAndPublish(microphone, std::move(done));
}

void LiveKitRoomClient::switchAudioOutput(const QString &deviceId, RoomDone done)
{
    m_audioOutput = deviceId;
    // The next remote audio opens the chosen speaker.
    if (m_mixTimer)
        m_mixTimer->stop();
    if (m_output)
        m_output->stop();
    // play() opens a speaker whenever m_output is null, so this reset is what makes the new choice
    // take effect.
    m_output.reset();
    m_outputDevice = nullptr;
    later(std::move(done), {});
}

// As with the microphone, the choice also serves a later setCameraEnabled(), and a muted camera
// stays muted on the new device.
void LiveKitRoomClient::switchVideoInput(const QString &deviceId, RoomDone done)
{
    m_videoInput = deviceId;
    if (m_phase != Phase::connected || !published(TrackSource::camera))
        return later(std::move(done), {});
    QString error;
    const std::shared_ptr<LocalTrack> camera = makeCamera(deviceId, &error);
    if (!camera)
        return later(std::move(done), error);
    startAndPublish(camera, std::move(done));
}

void LiveKitRoomClient::screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done)
{
    // Windows cannot be captured here; the picker lists Qt's screens itself.
    QTimer::singleShot(0, this, [done] { done({}, {}); });
}

// Works for tracks of others only, since it needs a handle from m_remotePublications. done without
// an error means that the request was taken, not that the track has arrived.
void LiveKitRoomClient::setSubscribed(const QString &identity, const QString &publicationSid, bool subscribed,
                                      RoomDone done)
{
    QString error;
    const quint64 handle = publicationHandle(identity, publicationSid, &error);
    if (handle == 0)
        return later(std::move(done), error);
    proto::FfiRequest request;
    request.mutable_set_subscribed()->set_subscribe(subscribed);
    request.mutable_set_subscribed()->set_publication_handle(handle);
    proto::FfiResponse response;
    if (!m_ffi->request(request, &response, &error))
        return later(std::move(done), error);
    // The track itself comes (or goes) with the subscribed (or unsubscribed) event.
    later(std::move(done), {});
}

void LiveKitRoomClient::setPreferredFrameRate(const QString &, const QString &, int, RoomDone done)
{
    // The media client library takes a quality or a size, never a frame rate.
    later(std::move(done), QStringLiteral("the media client library cannot ask for a frame rate"));
}

// Takes the same way as setSubscribed(): find the publication's handle, send the request, report
// through later().
void LiveKitRoomClient::setPreferredQuality(const QString &identity, const QString &publicationSid,
                                            VideoQuality quality, RoomDone done)
{
    QString error;
    const quint64 handle = publicationHandle(identity, publicationSid, &error);
    if (handle == 0)
        return later(std::move(done), error);
    // Preset, so that a value outside the three cases asks for the high quality.
    proto::VideoQuality wanted = proto::VIDEO_QUALITY_HIGH;
    switch (quality) {
    case VideoQuality::low: wanted = proto::VIDEO_QUALITY_LOW; break;
    case VideoQuality::medium: wanted = proto::VIDEO_QUALITY_MEDIUM; break;
    case VideoQuality::high: wanted = proto::VIDEO_QUALITY_HIGH; break;
    }
    proto::FfiRequest request;
    request.mutable_set_remote_track_publication_quality()->set_track_publication_handle(handle);
    request.mutable_set_remote_track_publication_quality()->set_quality(wanted);
    proto::FfiResponse response;
    if (!m_ffi->request(request, &response, &error))
        return later(std::move(done), error);
    later(std::move(done), {});
}

// The table owns one handle for each sid. The former one is dropped first, so announcing a track
// twice leaves no handle behind.
void LiveKitRoomClient::keepPublication(const QString &sid, quint64 handle)
{
    dropPublication(sid);
    if (handle != 0)
        m_remotePublications.insert(sid, handle);
}

void LiveKitRoomClient::dropPublication(const QString &sid)
{
    // take() removes the entry and gives 0 if there was none, so an unknown sid is harmless.
    const quint64 handle = m_remotePublications.take(sid);
    if (handle != 0 && m_ffi)
        m_ffi->dropHandle(handle);
}

// Zero means failure, with the reason in error, which must not be null.
quint64 LiveKitRoomClient::publicationHandle(const QString &identity, const QString &sid, QString *error)
{
    if (m_phase != Phase::connected || !m_ffi) {
        *error = QStringLiteral("the room is not joined");
        return 0;
    }
    const RoomParticipant *participant = remote(identity);
    // The sid has to belong to the participant named: one that someone else publishes is refused,
    // although the table holds its handle.
    const bool theirs = participant
        && std::any_of(participant->publications.cbegin(), participant->publications.cend(),
                       [&sid](const TrackPublication &p) { return p.sid == sid; });
    const quint64 handle = theirs ? m_remotePublications.value(sid) : 0;
    if (handle == 0)
        *error = QStringLiteral("%1 publishes no track %2 in this room").arg(identity, sid);
    return handle;
}

// An own track can be named by its id or, once published, by its sid; a remote one by its sid.
// Null if there is no such remote video.
QWidget *LiveKitRoomClient::createVideoView(const QString &trackId, QWidget *parent)
{
    for (const Published &entry : std::as_const(m_published)) {
        // An empty sid is left out, or an empty trackId would match any track whose publishing is
        // still unanswered.
        if (entry.track->id() == trackId || (!entry.sid.isEmpty() && entry.sid == trackId))
            return entry.track->createView(parent);
    }
    const auto found = m_received.find(trackId);
    if (found == m_received.end() || found->kind != TrackKind::video)
        return nullptr;
    auto *view = new QtVideoView(parent);
    if (!found->lastFrame.isNull())
        view->setImage(found->lastFrame);
    // Held as a guarded pointer, so the view may be deleted without telling the room.
    found->views.append(view);
    return view;
}

std::unique_ptr<AudioVisualizer>
LiveKitRoomClient::createAudioVisualizer(const QString &trackId, int bands,
                                         std::function<void(const QList<float> &)> onBands)
{
    // The key has to be the one tapAudio() is called with: the sid for remote audio, the track's
    // id for own audio, even when the caller named the latter by its sid.
    QString key = trackId;
    bool known = m_received.contains(trackId) && m_received.value(trackId).kind == TrackKind::audio;
    for (const Published &entry : std::as_const(m_published)) {
        if (entry.track->kind() == TrackKind::audio && (entry.track->id() == trackId || entry.sid == trackId)) {
            key = entry.track->id();
            known = true;
        }
    }
    if (!known)
        return nullptr;
    const int id = ++m_lastTapId;
    // The bands are worked out for each block as it passes, so onBands is called at the pace of
    // the audio and not at all while none comes.
    m_audioTaps[key].insert(id, [onBands, bands](const QByteArray &pcm, int channels) {
        onBands(livekitaudio::levelBands(pcm, channels, bands));
    });
    const QPointer<LiveKitRoomClient> self(this);
    // The visualizer belongs to the caller and may be destroyed after the room, in which case
    // there is no tap left to remove.
    return std::make_unique<Visualizer>([self, key, id] {
        if (!self)
            return;
        auto found = self->m_audioTaps.find(key);
        if (found != self->m_audioTaps.end()) {
            found->remove(id);
            // The last tap takes its key along, so a track nobody watches costs tapAudio() a
            // single failed lookup.
            if (found->isEmpty())
                self->m_audioTaps.erase(found);
        }
    });
}
