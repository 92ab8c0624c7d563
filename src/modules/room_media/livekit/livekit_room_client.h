#pragma once

#include "modules/room_media/livekit/ffi_library.h"
#include "room/room_client.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAudioSink;
class QIODevice;
class QtVideoView;

// A room of the media server's protocol over the media client library. The library is loaded
// at the first prepare or connect (never before); its events come posted to the UI thread.
// Every handle the library gives is dropped exactly once: when its object goes, at
// disconnect, or at dispose. UI thread only.
class LiveKitRoomClient final : public QObject, public RoomClient
{
    Q_OBJECT

public:
    explicit LiveKitRoomClient(const RoomSettings &settings);
    ~LiveKitRoomClient() override;

    std::shared_ptr<RoomEventListener> createListener() override;
    void prepareConnection(const QString &url, const QString &token, RoomDone done) override;
    void connect(const RoomConnectOptions &options, RoomDone done) override;
    void disconnect(RoomDone done) override;
    void dispose() override;

    QList<RoomParticipant> remoteParticipants() const override { return m_remotes; }
    std::optional<RoomParticipant> localParticipant() const override { return m_local; }

    void setMicrophoneEnabled(bool enabled, RoomDone done) override;
    void setCameraEnabled(bool enabled, RoomDone done) override;
    void setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done) override;
    void publishScreenShare(const ScreenShareTrackOptions &options, RoomDone done) override;
    void restartCamera(bool frontCamera, RoomDone done) override;
    void setTrackMaker(std::shared_ptr<RoomClientFactory> tracks) override { m_trackMaker = std::move(tracks); }
    void switchAudioInput(const QString &deviceId, RoomDone done) override;
    void switchAudioOutput(const QString &deviceId, RoomDone done) override;
    void switchVideoInput(const QString &deviceId, RoomDone done) override;
    QString selectedAudioInput() const override { return m_audioInput; }
    QString selectedAudioOutput() const override { return m_audioOutput; }
    QString selectedVideoInput() const override { return m_videoInput; }
    void screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done) override;
    void setSubscribed(const QString &identity, const QString &publicationSid, bool subscribed, RoomDone done) override;
    void setPreferredFrameRate(const QString &identity, const QString &publicationSid, int fps, RoomDone done) override;
    void setPreferredQuality(const QString &identity, const QString &publicationSid, VideoQuality quality,
                             RoomDone done) override;
    QWidget *createVideoView(const QString &trackId, QWidget *parent) override;
    std::unique_ptr<AudioVisualizer> createAudioVisualizer(const QString &trackId, int bands,
                                                           std::function<void(const QList<float> &)> onBands) override;

    class Listener;
    class Visualizer;

private:
    using Event = livekit::proto::FfiEvent;
    enum class Phase { idle, connecting, connected, disposed };

    // One of our tracks in the room: its source and track in the library, and its publication.
    struct Published {
        std::shared_ptr<LocalTrack> track;
        quint64 sourceHandle = 0;
        quint64 trackHandle = 0;
        QString sid;
        TrackSource source = TrackSource::unknown;
        // Made by this room (a switch turned on), so stopped by it too.
        bool ours = false;
        // While muted, what the device captures never reaches the library: silence and black
        // frames go in its place, so the others receive nothing of it.
        std::shared_ptr<bool> muted = std::make_shared<bool>(false);
    };
    // A remote track we receive: its handle and the stream of its frames.
    struct Received {
        quint64 trackHandle = 0;
        quint64 streamHandle = 0;
        TrackKind kind = TrackKind::audio;
        QImage lastFrame;
        QList<QPointer<QtVideoView>> views;
    };
    using AudioTap = std::function<void(const QByteArray &pcm, int channels)>;

    FfiLibrary *library(QString *error);
    void later(RoomDone done, const QString &error);
    void onEvent(const Event &event);
    void onConnected(const livekit::proto::ConnectCallback &callback, RoomConnectOptions options, RoomDone done);
    void onRoomEvent(const livekit::proto::RoomEvent &event);
    void publishNext(QList<std::shared_ptr<LocalTrack>> tracks, RoomDone done);
    // muted: published muted from the start, so not one frame of it reaches the others.
    void publish(const std::shared_ptr<LocalTrack> &track, RoomDone done, bool muted = false);
    void unpublish(TrackSource source);
    // Starts a track this room made and publishes it in place of the one of its source, muted
    // when that one was.
    void startAndPublish(const std::shared_ptr<LocalTrack> &track, RoomDone done);
    bool isMuted(TrackSource source) const;
    std::shared_ptr<LocalTrack> makeMicrophone(const QString &deviceId, QString *error);
    std::shared_ptr<LocalTrack> makeCamera(const QString &deviceId, QString *error);
    // Mutes or unmutes a track we publish, and the local participant's publication with it.
    void setOwnTrackMuted(const Published &entry, bool muted, RoomDone done);
    // The microphone's or camera's switch: mutes the published track, or makes and publishes one.
    void switchOwnTrack(TrackSource source, bool enabled,
                        const std::function<std::shared_ptr<LocalTrack>(QString *)> &make, RoomDone done);
    void play(const QString &trackSid, const QByteArray &pcm, int channels);
    void mixOut();
    void receive(const QString &identity, const livekit::proto::OwnedTrack &track);
    // Ends a received track; trackFreed: the library has freed its track handle itself (it
    // does when the track is unsubscribed or its participant leaves).
    void forget(const QString &trackSid, bool trackFreed = false);
    // Keeps the handle of a remote publication (dropping the one it replaces), or drops it.
    void keepPublication(const QString &sid, quint64 handle);
    void dropPublication(const QString &sid);
    // The handle of a remote participant's publication, or 0 with why in error.
    quint64 publicationHandle(const QString &identity, const QString &sid, QString *error);
    void raise(RoomEvent::Kind kind, const QString &identity = {}, const QString &trackId = {},
               const QString &value = {});
    // Asks asynchronously; the callback of that id comes to then.
    void awaitCallback(quint64 asyncId, std::function<void(const Event &)> then);
    void releaseAll();
    static void abandon(FfiLibrary *ffi, const livekit::proto::ConnectCallback &callback);
    RoomParticipant *remote(const QString &identity);
    Published *published(TrackSource source);
    static RoomParticipant participantOf(const livekit::proto::ParticipantInfo &info, bool isLocal);
    static TrackPublication publicationOf(const livekit::proto::TrackPublicationInfo &info);

    RoomSettings m_settings;
    std::shared_ptr<RoomClientFactory> m_trackMaker;
    FfiLibrary *m_ffi = nullptr;
    int m_handlerId = 0;
    Phase m_phase = Phase::idle;
    quint64 m_connectAsyncId = 0;
    quint64 m_roomHandle = 0;
    quint64 m_localHandle = 0;
    std::optional<RoomParticipant> m_local;
    QList<RoomParticipant> m_remotes;
    QHash<quint64, std::function<void(const Event &)>> m_pending;
    QList<Published> m_published;
    QHash<QString, Received> m_received;
    // Remote publications by sid: the handle subscriptions and quality choices go through.
    QHash<QString, quint64> m_remotePublications;
    // PCM handed to the library, kept until it says it took it.
    QHash<quint64, QByteArray> m_audioInFlight;
    QList<std::weak_ptr<Listener>> m_listeners;
    // Who hears the PCM of a track (a remote sid, or a local track's id or sid).
    QHash<QString, QHash<int, AudioTap>> m_audioTaps;
    int m_lastTapId = 0;
    QString m_audioInput;
    QString m_audioOutput;
    QString m_videoInput;
    // Remote audio, mixed into one output every 10 ms: what each track has queued.
    QHash<QString, QByteArray> m_playQueues;
    std::unique_ptr<QAudioSink> m_output;
    QIODevice *m_outputDevice = nullptr;
    QTimer *m_mixTimer = nullptr;
    void tapAudio(const QString &trackKey, const QByteArray &pcm, int channels);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
