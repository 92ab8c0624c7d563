#include "room/room_sources.h"

#include "platform/app_log.h"
#include "platform/test_overrides.h"
#include "room/room_media_module.h"
#include "room/scripted_media_devices.h"
#include "room/scripted_room_client_factory.h"

namespace roomsources {

bool scriptedRoomRequested()
{
    return testOverride(scriptedRoomVariable) == QLatin1String("1");
}

bool scriptedDevicesRequested()
{
    return scriptedRoomRequested() || testOverride(scriptedRoomVariable) == QLatin1String("devices");
}

namespace {

// Rooms of the late module, tracks of the scripted devices.
class RealRoomScriptedTracks final : public RoomClientFactory
{
public:
    explicit RealRoomScriptedTracks(std::unique_ptr<RoomClientFactory> rooms)
        : m_rooms(std::move(rooms))
    {
    }

    std::shared_ptr<RoomClient> createRoom(const RoomSettings &settings, QString *error) override
    {
        std::shared_ptr<RoomClient> room = m_rooms->createRoom(settings, error);
        if (room)
            room->setTrackMaker(m_tracks);
        return room;
    }
    std::shared_ptr<LocalTrack> createMicrophoneTrack(const AudioCaptureOptions &options, QString *error) override
    {
        return m_tracks->createMicrophoneTrack(options, error);
    }
    std::shared_ptr<LocalTrack> createCameraTrack(const CameraCaptureOptions &options, QString *error) override
    {
        return m_tracks->createCameraTrack(options, error);
    }

private:
    std::unique_ptr<RoomClientFactory> m_rooms;
    std::shared_ptr<ScriptedRoomClientFactory> m_tracks = std::make_shared<ScriptedRoomClientFactory>();
};

} // namespace

std::shared_ptr<MediaDevices> makeMediaDevices()
{
    if (scriptedDevicesRequested()) {
        appLog().warning(QStringLiteral("RoomSources: scripted media devices in use (TERVALIN_SCRIPTED_ROOM)"));
        return std::make_shared<MediaDevices>([] { return std::make_unique<ScriptedMediaDevices>(); });
    }
    return std::make_shared<MediaDevices>();
}

std::unique_ptr<RoomClientFactory> makeRoomClients()
{
    if (scriptedRoomRequested()) {
        appLog().warning(QStringLiteral("RoomSources: the scripted room in use (TERVALIN_SCRIPTED_ROOM)"));
        return std::make_unique<ScriptedRoomClientFactory>();
    }
    std::unique_ptr<RoomClientFactory> rooms = roommedia::makeRoomClientFactory(nullptr);
    if (rooms && scriptedDevicesRequested()) {
        appLog().warning(QStringLiteral("RoomSources: the real room with scripted devices (TERVALIN_SCRIPTED_ROOM)"));
        return std::make_unique<RealRoomScriptedTracks>(std::move(rooms));
    }
    return rooms;
}

} // namespace roomsources
