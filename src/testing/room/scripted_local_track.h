#pragma once

#include "room/room_client.h"

#include <QTimer>

#include <memory>

struct ScriptedRoomScript;

// A local track of the scripted room: no device is opened; its view paints a test pattern
// named after the device. While it captures, a room that publishes it gets a 440 Hz tone in
// 10 ms blocks of 48 kHz PCM (a microphone) or 15 frames a second of a colour of the device's
// own (a camera), so a real room can carry it.
class ScriptedLocalTrack final : public LocalTrack
{
public:
    ScriptedLocalTrack(std::shared_ptr<ScriptedRoomScript> script, QString id, TrackSource source, QString deviceId);

    QString id() const override { return m_id; }
    TrackKind kind() const override;
    TrackSource source() const override { return m_source; }
    QString deviceId() const override { return m_deviceId; }

    void start(RoomDone done) override;
    void stop() override;
    bool isCapturing() const override { return m_capturing; }
    QWidget *createView(QWidget *parent) override;
    void setAudioHandler(AudioHandler handler) override;
    void setVideoHandler(VideoHandler handler) override;

    bool wasStopped() const { return m_stopped; }

private:
    std::shared_ptr<ScriptedRoomScript> m_script;
    QString m_id;
    TrackSource m_source;
    QString m_deviceId;
    bool m_capturing = false;
    bool m_stopped = false;
    AudioHandler m_audio;
    VideoHandler m_video;
    std::unique_ptr<QTimer> m_media;
    qint64 m_ticks = 0;

    void syncMedia();
    void tick();
};
