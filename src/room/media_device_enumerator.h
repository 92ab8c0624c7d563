#pragma once

#include "room/media_device.h"

#include <functional>

// The cameras, microphones and speakers present now, and a call when that set changes.
// Implemented in the room's late module (over Qt Multimedia); a scripted one in tests.
// Header only, for the same reason as MediaDevice.
class MediaDeviceEnumerator
{
public:
    virtual ~MediaDeviceEnumerator() = default;

    virtual MediaDeviceList devices() = 0;
    // Called on the UI thread with the new list after each change; an empty function stops it.
    virtual void setChangeHandler(std::function<void(const MediaDeviceList &)> handler) = 0;
};
