#include "modules/room_media/room_media_module_plugin.h"

#include "modules/room_media/qt_media_device_enumerator.h"

std::unique_ptr<MediaDeviceEnumerator> RoomMediaModulePlugin::createMediaDeviceEnumerator()
{
    return std::make_unique<QtMediaDeviceEnumerator>();
}

std::unique_ptr<RoomClientFactory> RoomMediaModulePlugin::createRoomClientFactory(QString *whyNot)
{
    if (whyNot)
        *whyNot = QStringLiteral("this build's room module carries no room client yet");
    return nullptr;
}
