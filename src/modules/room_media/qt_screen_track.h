#pragma once

#include "room/room_client.h"
#include "room/room_settings.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>

// A screen-share track of a whole screen: the screen grabbed at most at the frame rate asked,
// scaled down to fit the capture size, handed to the room that publishes it. (This Qt has no
// screen-capture class; grabbing the screen is what it offers.)
class QtScreenTrack final : public QObject, public LocalTrack
{
    Q_OBJECT

public:
    // Null with the reason in error when no screen has options.sourceId.
    static std::shared_ptr<QtScreenTrack> create(const ScreenShareTrackOptions &options, QString *error);

    QString id() const override { return m_id; }
    TrackKind kind() const override { return TrackKind::video; }
    TrackSource source() const override { return TrackSource::screenShare; }
    QString deviceId() const override { return m_sourceId; }

    void start(RoomDone done) override;
    void stop() override;
    bool isCapturing() const override { return m_timer.isActive(); }
    QWidget *createView(QWidget *parent) override;
    void setVideoHandler(VideoHandler handler) override { m_handler = std::move(handler); }

private:
    QtScreenTrack(QScreen *screen, const ScreenShareTrackOptions &options);
    void grab();

    QString m_id;
    QString m_sourceId;
    QPointer<QScreen> m_screen;
    QSize m_size;
    QTimer m_timer;
    VideoHandler m_handler;
    QList<QPointer<QWidget>> m_views;
    bool m_stopped = false;
};
