#pragma once

#include "room/room_client.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QObject>

#include <memory>

// A microphone track of our own capture: an audio source at 48 kHz mono 16-bit, read as it
// fills and handed on in 10 ms blocks to the room that publishes it.
class QtMicrophoneTrack final : public QObject, public LocalTrack
{
    Q_OBJECT

public:
    // Null with the reason in error when no microphone has options.deviceId.
    static std::shared_ptr<QtMicrophoneTrack> create(const AudioCaptureOptions &options, QString *error);

    QString id() const override { return m_id; }
    TrackKind kind() const override { return TrackKind::audio; }
    TrackSource source() const override { return TrackSource::microphone; }
    QString deviceId() const override { return m_deviceId; }

    void start(RoomDone done) override;
    void stop() override;
    bool isCapturing() const override { return m_input != nullptr; }
    QWidget *createView(QWidget *) override { return nullptr; }
    void setAudioHandler(AudioHandler handler) override { m_handler = std::move(handler); }

private:
    explicit QtMicrophoneTrack(const QAudioDevice &device);

    QString m_id;
    QString m_deviceId;
    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    bool m_stopped = false;
    AudioHandler m_handler;
    QByteArray m_pending;
};
