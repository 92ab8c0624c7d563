#pragma once

#include "room/media_device_enumerator.h"

#include <QMediaDevices>

#include <memory>

// The devices as Qt Multimedia lists them; a change of any of the three lists calls the handler.
// Without a sound server only the cameras are listed.
class QtMediaDeviceEnumerator final : public MediaDeviceEnumerator
{
public:
    QtMediaDeviceEnumerator();
    ~QtMediaDeviceEnumerator() override;

    MediaDeviceList devices() override;
    void setChangeHandler(std::function<void(const MediaDeviceList &)> handler) override;

private:
    void changed();

    bool m_sound = false;
    std::unique_ptr<QMediaDevices> m_devices;
    std::function<void(const MediaDeviceList &)> m_handler;
};
