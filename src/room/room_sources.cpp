#include "room/room_sources.h"

#include "platform/app_log.h"
#include "room/room_media_module.h"
#include "room/scripted_media_devices.h"
#include "room/scripted_room_client_factory.h"

namespace roomsources {

bool scriptedRoomRequested()
{
    return qEnvironmentVariable(scriptedRoomVariable) == QLatin1String("1");
}

std::shared_ptr<MediaDevices> makeMediaDevices()
{
    if (scriptedRoomRequested()) {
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
    return roommedia::makeRoomClientFactory(nullptr);
}

} // namespace roomsources
