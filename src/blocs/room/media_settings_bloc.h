#pragma once

#include "platform/bloc.h"
#include "room/media_device_enumerator.h"

#include <QString>

#include <functional>
#include <memory>

// The media-device choices of the live room, kept in the preferences.
struct MediaSettingsState {
    bool videoOn = false;
    bool audioOn = false;
    QString videoDimensions = QStringLiteral("h720_169");

    bool operator==(const MediaSettingsState &) const = default;
};

// Reads the preferences and devices again (also what sign-out sends).
struct LoadMediaSettingsEvent {};

class MediaSettingsBloc final : public Bloc<MediaSettingsState>
{
public:
    using DevicesSource = std::function<std::unique_ptr<MediaDeviceEnumerator>()>;

    // devices makes the enumeration, from the room's late module by default.
    explicit MediaSettingsBloc(DevicesSource devices = {});
    ~MediaSettingsBloc() override;

    // The device enumeration, made at the first call (this maps the media libraries).
    MediaDeviceEnumerator &devices();

private:
    DevicesSource m_devicesSource;
    std::unique_ptr<MediaDeviceEnumerator> m_devices;
};
