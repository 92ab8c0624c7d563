#pragma once

#include <QList>
#include <QString>

// One capture or playback device, as the media settings and the room know it. Header only:
// the room's late module builds against it without linking this layer.
struct MediaDevice {
    QString deviceId;
    QString label;
    QString kind; // "videoinput", "audioinput" or "audiooutput"

    bool isVideoInput() const { return kind == QLatin1String("videoinput"); }
    bool isAudioInput() const { return kind == QLatin1String("audioinput"); }
    bool isAudioOutput() const { return kind == QLatin1String("audiooutput"); }

    bool operator==(const MediaDevice &) const = default;
};

using MediaDeviceList = QList<MediaDevice>;
