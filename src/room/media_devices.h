#pragma once

#include "room/media_device_enumerator.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// The cameras, microphones and speakers, with a signal when that set changes. Cheap to make:
// the enumeration behind it (the room's late module, which maps Qt Multimedia) is made at the
// first enumerate() or change subscription, never with this object. UI thread only.
class MediaDevices : public QObject
{
    Q_OBJECT

public:
    using EnumeratorSource = std::function<std::unique_ptr<MediaDeviceEnumerator>()>;

    // source makes the enumeration; empty: the room's late module.
    explicit MediaDevices(EnumeratorSource source = {}, QObject *parent = nullptr);
    ~MediaDevices() override;

    virtual QCoro::Task<MediaDeviceList> enumerate();
    // Makes the enumeration now (if not yet) so that devicesChanged is said from here on.
    void watchChanges();

signals:
    void devicesChanged(const MediaDeviceList &devices);

protected:
    MediaDeviceEnumerator &enumerator();

private:
    EnumeratorSource m_source;
    std::unique_ptr<MediaDeviceEnumerator> m_enumerator;
};
