#pragma once

#include "room/media_devices.h"
#include "room/room_client.h"

#include <memory>

// Where the room's client and devices come from: the room's late module, or the scripted
// room and devices when the test environment asks for them with "TERVALIN_SCRIPTED_ROOM" set
// to 1 (the journeys and screenshots on a machine without a camera), or the real room with
// the scripted devices and their synthetic media with it set to "devices" (journeys through a
// real media server on such a machine). A normal start never sets it.
namespace roomsources {

inline constexpr auto scriptedRoomVariable = "TERVALIN_SCRIPTED_ROOM";

bool scriptedRoomRequested();
bool scriptedDevicesRequested();

std::shared_ptr<MediaDevices> makeMediaDevices();
// Null when the module has none (logged).
std::unique_ptr<RoomClientFactory> makeRoomClients();

} // namespace roomsources
