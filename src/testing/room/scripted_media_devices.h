#pragma once

#include "room/media_device_enumerator.h"

// Devices set by a script: tests, screenshots and the end-to-end journeys, on a machine that
// has no camera or microphone. Starts with two cameras, two microphones and one speaker.
class ScriptedMediaDevices final : public MediaDeviceEnumerator
{
public:
    ScriptedMediaDevices();
    explicit ScriptedMediaDevices(MediaDeviceList devices);

    static MediaDeviceList standardDevices();

    MediaDeviceList devices() override { return m_devices; }
    void setChangeHandler(std::function<void(const MediaDeviceList &)> handler) override;

    // Replaces the list and tells the handler, as a plugged or removed device would.
    void setDevices(MediaDeviceList devices);

private:
    MediaDeviceList m_devices;
    std::function<void(const MediaDeviceList &)> m_handler;
};
