#include "testing/room/scripted_room_sources.h"

#include "platform/app_log.h"
#include "platform/test_overrides.h"
#include "room/room_sources.h"
#include "testing/room/scripted_media_devices.h"
#include "testing/room/scripted_room_client_factory.h"

namespace scriptedroom {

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
        // On failure the null room goes straight back to the caller, with whatever m_rooms put in
        // error.
        std::shared_ptr<RoomClient> room = m_rooms->createRoom(settings, error);
        // The room gets the same factory that answers the two track calls below, so both routes
        // share one script and one track counter.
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

std::unique_ptr<MediaDeviceEnumerator> scriptedDevices()
{
    appLog().warning(QStringLiteral("RoomSources: scripted media devices in use (TERVALIN_SCRIPTED_ROOM)"));
    return std::make_unique<ScriptedMediaDevices>();
}

// The module's rooms are left unnamed because this choice never asks for them.
std::unique_ptr<RoomClientFactory> scriptedRooms(const roomsources::ModuleRooms &)
{
    appLog().warning(QStringLiteral("RoomSources: the scripted room in use (TERVALIN_SCRIPTED_ROOM)"));
    return std::make_unique<ScriptedRoomClientFactory>();
}

std::unique_ptr<RoomClientFactory> realRoomsScriptedTracks(const roomsources::ModuleRooms &moduleRooms)
{
    std::unique_ptr<RoomClientFactory> rooms = moduleRooms();
    // Returns before the warning, so the log doesn't announce a real room that could not be had.
    if (!rooms)
        return nullptr;
    appLog().warning(QStringLiteral("RoomSources: the real room with scripted devices (TERVALIN_SCRIPTED_ROOM)"));
    return std::make_unique<RealRoomScriptedTracks>(std::move(rooms));
}

} // namespace

void installFromEnvironment()
{
    const std::optional<QString> asked = testOverride(variable);
    // An unset variable compares unequal to both texts, and so does any other value such as "0";
    // nothing is installed then.
    if (asked == QLatin1String("1"))
        roomsources::setStandIns({.devices = scriptedDevices, .rooms = scriptedRooms});
    else if (asked == QLatin1String("devices"))
        roomsources::setStandIns({.devices = scriptedDevices, .rooms = realRoomsScriptedTracks});
}

} // namespace scriptedroom
