/*
 * Picks the source of rooms and devices on each call: a function set through setStandIns() if
 * there is one, otherwise the module.
 */
#include "room/room_sources.h"

#include "room/room_media_module.h"

namespace roomsources {

namespace {

StandIns &standIns()
{
    static StandIns current;
    return current;
}

} // namespace

void setStandIns(StandIns replacement)
{
    standIns() = std::move(replacement);
}

std::shared_ptr<MediaDevices> makeMediaDevices()
{
    if (standIns().devices)
        return std::make_shared<MediaDevices>(standIns().devices);
    return std::make_shared<MediaDevices>();
}

std::unique_ptr<RoomClientFactory> makeRoomClients()
{
    // Passes no whyNot because makeRoomClientFactory() has already logged the reason.
    const ModuleRooms moduleRooms = [] { return roommedia::makeRoomClientFactory(nullptr); };
    if (standIns().rooms)
        return standIns().rooms(moduleRooms);
    return moduleRooms();
}

} // namespace roomsources
