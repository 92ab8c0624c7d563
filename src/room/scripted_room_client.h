/*
 * Gives tests a room they can steer while the program uses it as an ordinary RoomClient. The
 * program connects, listens and reads participants; the test moves those participants about and
 * looks at what was asked of the room. Both work on the same members, and the shared script
 * decides when answers and events arrive.
 */
#pragma once

#include "room/room_client.h"

#include <memory>
#include <optional>
#include <vector>

// Declarations are enough here: the script is held by pointer, and a scoped enum has a known size
// without its enumerators.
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

    // Returns a value, so a list fetched earlier does not follow later changes; fetch it again
    // after an event.
    QList<RoomParticipant> remoteParticipants() const override { return m_remote; }
    // Empty until a connect() succeeds, and again after a successful disconnect(); dispose()
    // leaves it as it is.
    std::optional<RoomParticipant> localParticipant() const override { return m_local; }

    void setMicrophoneEnabled(bool enabled, RoomDone done) override;
    void setCameraEnabled(bool enabled, RoomDone done) override;
    void setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done) override;
    void switchAudioInput(const QString &deviceId, RoomDone done) override;
    void switchAudioOutput(const QString &deviceId, RoomDone done) override;
    void switchVideoInput(const QString &deviceId, RoomDone done) override;
    void screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done) override;
    QWidget *createVideoView(const QString &trackId, QWidget *parent) override;
    std::unique_ptr<AudioVisualizer> createAudioVisualizer(const QString &trackId,
                                                           std::function<void(const QList<float> &)> onBands) override;

    // What the room was made and connected with.
    const RoomSettings &settings() const { return m_settings; }
    const std::optional<RoomConnectOptions> &connectOptions() const { return m_connectOptions; }
    // True from a completed connect() until a successful disconnect() or a dispose().
    bool isConnected() const { return m_connected; }
    bool isDisposed() const { return m_disposed; }
    int listenerCount() const;

    // The script.
    void join(RoomParticipant participant);
    // This and the calls down to setMuted() need the identity of a joined remote participant. For
    // any other, nothing changes and no event is raised.
    void leave(const QString &identity);
    void speak(const QString &identity, double level, qint64 atMs);
    void stopSpeaking(const QString &identity);
    void publish(const QString &identity, TrackPublication publication);
    void unpublish(const QString &identity, const QString &sid);
    void setMuted(const QString &identity, const QString &sid, bool muted);
    // Any other event, as the server would send it.
    void raise(RoomEvent event);

private:
    class Listener;

    RoomParticipant *remote(const QString &identity);
    void addLocalPublication(const std::shared_ptr<LocalTrack> &track);
    void finish(ScriptedStep step, RoomDone done, std::function<void()> onSuccess = {});

    std::shared_ptr<ScriptedRoomScript> m_script;
    RoomSettings m_settings;
    std::optional<RoomConnectOptions> m_connectOptions;
    QList<RoomParticipant> m_remote;
    std::optional<RoomParticipant> m_local;
    std::vector<std::weak_ptr<Listener>> m_listeners;
    bool m_connected = false;
    // Never returns to false: from then on prepareConnection() and connect() fail and raised
    // events are dropped.
    bool m_disposed = false;
};
