/*
 * Turns devices into menu rows and a chosen row's value back into its device, with the device id
 * as the link between the two.
 */
#include "screens/room/device_choices.h"

QList<QPair<QVariant, QString>> deviceChoices(const MediaDeviceList &devices)
{
    QList<QPair<QVariant, QString>> choices;
    for (const MediaDevice &device : devices)
        choices.append({device.deviceId, device.label.isEmpty() ? device.deviceId : device.label});
    return choices;
}

std::optional<MediaDevice> chosenDevice(const MediaDeviceList &devices, const QVariant &value)
{
    // The first device with the id wins, and the caller gets a copy.
    for (const MediaDevice &device : devices) {
        if (device.deviceId == value.toString())
            return device;
    }
    return std::nullopt;
}
