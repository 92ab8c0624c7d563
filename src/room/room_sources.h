#pragma once

#include "room/media_device_enumerator.h"
#include "room/media_devices.h"
#include "room/room_client.h"

#include <functional>
#include <memory>

// Where the room's client and devices come from: the room's late module, unless a build for
// the tests has put its stand-ins in place (the scripted room and devices of src/testing/,
// wired in by the program only in such a build). A shipped program holds no stand-in.
namespace roomsources {

// The module's rooms, made when asked (null when the module has none, logged).
using ModuleRooms = std::function<std::unique_ptr<RoomClientFactory>()>;

struct StandIns {
    // Empty: the module's devices.
    std::function<std::unique_ptr<MediaDeviceEnumerator>()> devices;
    // Empty: the module's rooms. Given the module's, to use them, wrap them or leave them.
    std::function<std::unique_ptr<RoomClientFactory>(const ModuleRooms &moduleRooms)> rooms;
};

// Before the first room or device list is made; an empty StandIns puts the module's back.
void setStandIns(StandIns standIns);

std::shared_ptr<MediaDevices> makeMediaDevices();
// Null when the module has none (logged).
std::unique_ptr<RoomClientFactory> makeRoomClients();

} // namespace roomsources
