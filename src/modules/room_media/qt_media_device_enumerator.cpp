#include "modules/room_media/qt_media_device_enumerator.h"

#include <QAudioDevice>
#include <QCameraDevice>

QtMediaDeviceEnumerator::QtMediaDeviceEnumerator()
{
    QObject::connect(&m_devices, &QMediaDevices::videoInputsChanged, [this] { changed(); });
    QObject::connect(&m_devices, &QMediaDevices::audioInputsChanged, [this] { changed(); });
    QObject::connect(&m_devices, &QMediaDevices::audioOutputsChanged, [this] { changed(); });
}

MediaDeviceList QtMediaDeviceEnumerator::devices()
{
    MediaDeviceList list;
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        list.append({QString::fromUtf8(camera.id()), camera.description(), QStringLiteral("videoinput")});
    for (const QAudioDevice &microphone : QMediaDevices::audioInputs())
        list.append({QString::fromUtf8(microphone.id()), microphone.description(), QStringLiteral("audioinput")});
    for (const QAudioDevice &speaker : QMediaDevices::audioOutputs())
        list.append({QString::fromUtf8(speaker.id()), speaker.description(), QStringLiteral("audiooutput")});
    return list;
}

void QtMediaDeviceEnumerator::setChangeHandler(std::function<void(const MediaDeviceList &)> handler)
{
    m_handler = std::move(handler);
}

void QtMediaDeviceEnumerator::changed()
{
    if (m_handler)
        m_handler(devices());
}
