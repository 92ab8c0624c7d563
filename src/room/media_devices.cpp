/*
 * Puts off building the device enumerator until enumerate() or watchChanges() first needs it, then
 * keeps that one instance and forwards its change reports as devicesChanged.
 */
#include "room/media_devices.h"

#include "room/room_media_module.h"

#include <QPointer>

MediaDevices::MediaDevices(EnumeratorSource source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    if (!m_source)
        m_source = [] { return roommedia::makeMediaDeviceEnumerator(); };
}

MediaDevices::~MediaDevices()
{
    if (m_enumerator)
        m_enumerator->setChangeHandler({});
}

QCoro::Task<MediaDeviceList> MediaDevices::enumerate()
{
    co_return enumerator().devices();
}

void MediaDevices::watchChanges()
{
    enumerator();
}

MediaDeviceEnumerator &MediaDevices::enumerator()
{
    if (!m_enumerator) {
        m_enumerator = m_source();
        // QPointer turns null once this object is destroyed, so a change reported after that is
        // dropped.
        QPointer<MediaDevices> self(this);
        m_enumerator->setChangeHandler([self](const MediaDeviceList &devices) {
            if (self)
                emit self->devicesChanged(devices);
        });
    }
    return *m_enumerator;
}
