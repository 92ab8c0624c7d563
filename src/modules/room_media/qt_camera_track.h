#pragma once

#include "room/room_client.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QObject>
#include <QVideoSink>

#include <memory>

// A camera track of our own capture: QCamera into a capture session whose sink hands the
// frames to this track's views and to the room that publishes it.
class QtCameraTrack final : public QObject, public LocalTrack
{
    Q_OBJECT

public:
    // Null with the reason in error when no camera has options.deviceId.
    static std::shared_ptr<QtCameraTrack> create(const CameraCaptureOptions &options, QString *error);

    QString id() const override { return m_id; }
    TrackKind kind() const override { return TrackKind::video; }
    TrackSource source() const override { return TrackSource::camera; }
    QString deviceId() const override { return m_deviceId; }

    void start(RoomDone done) override;
    void stop() override;
    bool isCapturing() const override { return m_camera.isActive(); }
    QWidget *createView(QWidget *parent) override;
    void setVideoHandler(VideoHandler handler) override;

    QVideoSink *sink() { return &m_sink; }

private:
    QtCameraTrack(const QCameraDevice &device, const CameraCaptureOptions &options);

    QString m_id;
    QString m_deviceId;
    QCamera m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    bool m_stopped = false;
    QMetaObject::Connection m_toRoom;
};
