#pragma once

#include "room/media_device_enumerator.h"
#include "room/room_client.h"

#include <QtPlugin>

#include <memory>

// The root object of the room's late module ("libtervalin_room_media.so"): the media-device
// enumeration and the local tracks over Qt Multimedia, and the room client. The module links the
// media libraries; nothing else in the program does.
class RoomModule
{
public:
    virtual ~RoomModule() = default;

    virtual std::unique_ptr<MediaDeviceEnumerator> createMediaDeviceEnumerator() = 0;
    // Null when the module cannot make rooms; whyNot then says why.
    virtual std::unique_ptr<RoomClientFactory> createRoomClientFactory(QString *whyNot) = 0;
};

#define TervalinRoomModule_iid "org.tervalin.RoomModule/1"
Q_DECLARE_INTERFACE(RoomModule, TervalinRoomModule_iid)
