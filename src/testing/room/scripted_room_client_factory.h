#pragma once

#include "room/room_client.h"
#include "testing/room/scripted_room_script.h"

#include <memory>

class ScriptedLocalTrack;
class ScriptedRoomClient;

// The scripted room: tests, screenshots and the end-to-end harness (through
// "TERVALIN_SCRIPTED_ROOM"), never a normal start. Any step can be made to fail or be held
// until the test releases it; every call is recorded in calls().
class ScriptedRoomClientFactory final : public RoomClientFactory
{
public:
    ScriptedRoomClientFactory();
    ~ScriptedRoomClientFactory() override;

    std::shared_ptr<RoomClient> createRoom(const RoomSettings &settings, QString *error) override;
    std::shared_ptr<LocalTrack> createMicrophoneTrack(const AudioCaptureOptions &options, QString *error) override;
    std::shared_ptr<LocalTrack> createCameraTrack(const CameraCaptureOptions &options, QString *error) override;

    // The script.
    void failAt(ScriptedStep step, const QString &error) { m_script->failures.insert(step, error); }
    void succeedAt(ScriptedStep step) { m_script->failures.remove(step); }
    void holdAt(ScriptedStep step) { m_script->holds.insert(step, true); }
    void release(ScriptedStep step) { m_script->release(step); }

    // What happened.
    const QStringList &calls() const { return m_script->calls; }
    // Every track made, in order (kept alive here for the test to look at).
    const std::vector<std::shared_ptr<ScriptedLocalTrack>> &tracks() const { return m_tracks; }
    // The tracks still capturing.
    int capturingTracks() const;
    const std::vector<std::shared_ptr<ScriptedRoomClient>> &rooms() const { return m_rooms; }
    std::shared_ptr<ScriptedRoomClient> lastRoom() const { return m_rooms.empty() ? nullptr : m_rooms.back(); }
    std::optional<AudioCaptureOptions> lastMicrophoneOptions() const { return m_microphoneOptions; }
    std::optional<CameraCaptureOptions> lastCameraOptions() const { return m_cameraOptions; }

private:
    std::shared_ptr<ScriptedRoomScript> m_script = std::make_shared<ScriptedRoomScript>();
    std::vector<std::shared_ptr<ScriptedLocalTrack>> m_tracks;
    std::vector<std::shared_ptr<ScriptedRoomClient>> m_rooms;
    std::optional<AudioCaptureOptions> m_microphoneOptions;
    std::optional<CameraCaptureOptions> m_cameraOptions;
};
