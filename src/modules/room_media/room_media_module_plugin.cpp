/*
 * Each call makes a new object that the caller owns; the factory call always succeeds and leaves
 * its text argument untouched.
 */
#include "modules/room_media/room_media_module_plugin.h"

#include "modules/room_media/qt_media_device_enumerator.h"
#include "modules/room_media/qt_room_client_factory.h"

std::unique_ptr<MediaDeviceEnumerator> RoomMediaModulePlugin::createMediaDeviceEnumerator()
{
    return std::make_unique<QtMediaDeviceEnumerator>();
}

std::unique_ptr<RoomClientFactory> RoomMediaModulePlugin::createRoomClientFactory(QString *)
{
    return std::make_unique<QtRoomClientFactory>();
}
