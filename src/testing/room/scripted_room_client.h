#pragma once

#include "room/room_client.h"

#include <memory>
#include <optional>
#include <vector>

struct ScriptedRoomScript;
enum class ScriptedStep;

// A room run by a script: participants join, leave, speak, publish and mute when a test says,
// and every event reaches the listeners on a later turn of the UI thread's loop.
class ScriptedRoomClient final : public RoomClient, public std::enable_shared_from_this<ScriptedRoomClient>
{
public:
    ScriptedRoomClient(std::shared_ptr<ScriptedRoomScript> script, RoomSettings settings);
    ~ScriptedRoomClient() override;

    std::shared_ptr<RoomEventListener> createListener() override;
    void prepareConnection(const QString &url, const QString &token, RoomDone done) override;
    void connect(const RoomConnectOptions &options, RoomDone done) override;
    void disconnect(RoomDone done) override;
    void dispose() override;

    QList<RoomParticipant> remoteParticipants() const override { return m_remote; }
    std::optional<RoomParticipant> localParticipant() const override { return m_local; }

    void setMicrophoneEnabled(bool enabled, RoomDone done) override;
    void setCameraEnabled(bool enabled, RoomDone done) override;
    void setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done) override;
    void publishScreenShare(const ScreenShareTrackOptions &options, RoomDone done) override;
    void restartCamera(bool frontCamera, RoomDone done) override;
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

    // What the room was made and connected with.
    const RoomSettings &settings() const { return m_settings; }
    const std::optional<RoomConnectOptions> &connectOptions() const { return m_connectOptions; }
    bool isConnected() const { return m_connected; }
    bool isDisposed() const { return m_disposed; }
    int listenerCount() const;

    // The visualizers alive now.
    int visualizerCount() const;

    // The script. The calls below that name an identity act on a remote participant or on
    // the local one ("local" once connected).
    void join(RoomParticipant participant);
    void leave(const QString &identity);
    void speak(const QString &identity, double level, qint64 atMs);
    void stopSpeaking(const QString &identity);
    void publish(const QString &identity, TrackPublication publication);
    void unpublish(const QString &identity, const QString &sid);
    void setMuted(const QString &identity, const QString &sid, bool muted);
    // Hands these levels to the visualizers of that track, on a later turn.
    void sendBands(const QString &trackId, QList<float> bands);
    // Any other event, as the server would send it.
    void raise(RoomEvent event);

private:
    class Listener;
    class Visualizer;

    RoomParticipant *findParticipant(const QString &identity);
    void addLocalPublication(const std::shared_ptr<LocalTrack> &track);
    void switchLocal(TrackSource source, bool enabled);
    void setLocalScreenShare(bool enabled);
    void finish(ScriptedStep step, RoomDone done, std::function<void()> onSuccess = {});

    std::shared_ptr<ScriptedRoomScript> m_script;
    RoomSettings m_settings;
    std::optional<RoomConnectOptions> m_connectOptions;
    QList<RoomParticipant> m_remote;
    std::optional<RoomParticipant> m_local;
    std::vector<std::weak_ptr<Listener>> m_listeners;
    struct Band {
        QString trackId;
        std::weak_ptr<std::function<void(const QList<float> &)>> onBands;
    };
    std::vector<Band> m_visualizers;
    QString m_audioInput;
    QString m_audioOutput;
    QString m_videoInput;
    bool m_connected = false;
    bool m_disposed = false;
};
