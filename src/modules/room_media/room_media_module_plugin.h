/*
 * Lets Qt's plugin loader create the module's root object, which is then cast to RoomModule and
 * asked for its two factories.
 */
#pragma once

#include "room/room_module.h"

#include <QObject>

// The root object of libtervalin_room_media.so.
class RoomMediaModulePlugin final : public QObject, public RoomModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TervalinRoomModule_iid)
    Q_INTERFACES(RoomModule)

public:
    std::unique_ptr<MediaDeviceEnumerator> createMediaDeviceEnumerator() override;
    std::unique_ptr<RoomClientFactory> createRoomClientFactory(QString *whyNot) override;
};
