#pragma once

#include "room/media_device_enumerator.h"

#include <QMediaDevices>

// The devices as Qt Multimedia lists them; a change of any of the three lists calls the handler.
class QtMediaDeviceEnumerator final : public MediaDeviceEnumerator
{
public:
    QtMediaDeviceEnumerator();

    MediaDeviceList devices() override;
    void setChangeHandler(std::function<void(const MediaDeviceList &)> handler) override;

private:
    void changed();

    QMediaDevices m_devices;
    std::function<void(const MediaDeviceList &)> m_handler;
};
