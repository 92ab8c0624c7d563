#include "blocs/room/media_settings_bloc.h"

#include "room/room_media_module.h"

MediaSettingsBloc::MediaSettingsBloc(DevicesSource devices)
    : Bloc(QStringLiteral("MediaSettingsBloc"), MediaSettingsState{})
    , m_devicesSource(std::move(devices))
{
    if (!m_devicesSource)
        m_devicesSource = [] { return roommedia::makeMediaDeviceEnumerator(); };
    // The preferences are not read yet; the event is accepted.
    on<LoadMediaSettingsEvent>([](LoadMediaSettingsEvent, Emitter) {});
}

MediaSettingsBloc::~MediaSettingsBloc() = default;

MediaDeviceEnumerator &MediaSettingsBloc::devices()
{
    if (!m_devices)
        m_devices = m_devicesSource();
    return *m_devices;
}
