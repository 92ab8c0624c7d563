#pragma once

#include "room/media_device_enumerator.h"
#include "room/room_client.h"

#include <memory>

class LateModule;

// The room's late module ("libtervalin_room_media.so", over Qt Multimedia), opened the first
// time one of these asks for it. UI thread only.
namespace roommedia {

inline constexpr auto moduleName = "tervalin_room_media";

// The process-wide module.
LateModule &processModule();

// The module's device enumeration; when the module is missing or fails, one that lists no
// device (the failure logged), as a failed enumeration gives no devices.
std::unique_ptr<MediaDeviceEnumerator> makeMediaDeviceEnumerator(LateModule &module = processModule());

// The module's room client factory, or null with the reason in whyNot (also logged).
std::unique_ptr<RoomClientFactory> makeRoomClientFactory(QString *whyNot, LateModule &module = processModule());

} // namespace roommedia
