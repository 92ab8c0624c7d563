/*
 * Keeps a device list in memory and hands it out as if it had been enumerated; replacing the list
 * calls the one registered handler directly, before setDevices returns.
 */
#include "testing/room/scripted_media_devices.h"

ScriptedMediaDevices::ScriptedMediaDevices()
    : m_devices(standardDevices())
{
}

ScriptedMediaDevices::ScriptedMediaDevices(MediaDeviceList devices)
    : m_devices(std::move(devices))
{
}

MediaDeviceList ScriptedMediaDevices::standardDevices()
{
    const QString video = QStringLiteral("videoinput");
    const QString audio = QStringLiteral("audioinput");
    return {
        {QStringLiteral("scripted-camera-1"), QStringLiteral("Scripted Camera One"), video},
        {QStringLiteral("scripted-camera-2"), QStringLiteral("Scripted Camera Two"), video},
        {QStringLiteral("scripted-microphone-1"), QStringLiteral("Scripted Microphone One"), audio},
        {QStringLiteral("scripted-microphone-2"), QStringLiteral("Scripted Microphone Two"), audio},
        {QStringLiteral("scripted-speaker-1"), QStringLiteral("Scripted Speaker"), QStringLiteral("audiooutput")},
    };
}

void ScriptedMediaDevices::setChangeHandler(std::function<void(const MediaDeviceList &)> handler)
{
    // Replaces any earlier handler and does not call the new one with the current list.
    m_handler = std::move(handler);
}

void ScriptedMediaDevices::setDevices(MediaDeviceList devices)
{
    m_devices = std::move(devices);
    // The list is stored first, so a handler that asks devices() sees the new one. An unchanged
    // list is reported too.
    if (m_handler)
        m_handler(m_devices);
}
