#pragma once

#include "room/media_device.h"

#include <QList>
#include <QPair>
#include <QVariant>

#include <optional>

// The rows of a device menu: each device by its id, named by its label (its id when it has none).
QList<QPair<QVariant, QString>> deviceChoices(const MediaDeviceList &devices);
// The device a menu row names, if it is still in the list.
std::optional<MediaDevice> chosenDevice(const MediaDeviceList &devices, const QVariant &value);
