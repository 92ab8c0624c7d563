/*
 * Gets the device enumeration and the room client factory out of the late module's root object.
 * Both functions ask the module for its RoomModule and log when nothing comes of it, but they fail
 * differently: the first still returns a usable object, the second returns null.
 */
#include "room/room_media_module.h"

#include "platform/app_log.h"
#include "platform/late_module.h"
#include "room/room_module.h"

namespace roommedia {
namespace {

// Lets callers go without a null check. The change handler is dropped because this list stays
// empty for good.
class NoMediaDevices final : public MediaDeviceEnumerator
{
public:
    MediaDeviceList devices() override { return {}; }
    void setChangeHandler(std::function<void(const MediaDeviceList &)>) override {}
};

} // namespace

LateModule &processModule()
{
    static LateModule module{QLatin1String(moduleName)};
    return module;
}

std::unique_ptr<MediaDeviceEnumerator> makeMediaDeviceEnumerator(LateModule &module)
{
    if (auto *room = module.instance<RoomModule>()) {
        if (auto devices = room->createMediaDeviceEnumerator())
            return devices;
    }
    appLog().error(QStringLiteral("RoomMediaModule: no media-device enumeration: ") + module.error());
    return std::make_unique<NoMediaDevices>();
}

std::unique_ptr<RoomClientFactory> makeRoomClientFactory(QString *whyNot, LateModule &module)
{
    QString reason;
    std::unique_ptr<RoomClientFactory> factory;
    if (auto *room = module.instance<RoomModule>())
        factory = room->createRoomClientFactory(&reason);
    else
        reason = module.error();
    // Covers both failures: the module did not load, or it loaded and made no factory.
    if (!factory) {
        appLog().error(QStringLiteral("RoomMediaModule: no room client: ") + reason);
        if (whyNot)
            *whyNot = reason;
    }
    return factory;
}

} // namespace roommedia
