/*
 * Captures from one camera and fans its frames out from a single sink, so views and the room share
 * one capture. A device is picked first, then its format is fixed and camera, session and sink are
 * wired together, all before anything runs. Starting reports its result once through the callback,
 * from the event loop or a camera signal. Stopping is final: a stopped track refuses to start
 * again.
 */
#include "modules/room_media/qt_camera_track.h"

#include "modules/room_media/qt_video_view.h"
#include "room/camera_format.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QTimer>
#include <QUuid>

std::shared_ptr<QtCameraTrack> QtCameraTrack::create(const CameraCaptureOptions &options, QString *error)
{
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    if (!options.deviceId.isEmpty()) {
        // Cleared first, so an unknown id ends in an error and not silently in the default camera.
        chosen = {};
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            if (QString::fromUtf8(device.id()) == options.deviceId)
                chosen = device;
        }
    }
    if (chosen.isNull()) {
        if (error)
            *error = options.deviceId.isEmpty() ? QStringLiteral("no camera is present")
                                                : QStringLiteral("no camera has the id ") + options.deviceId;
        return nullptr;
    }
    return std::shared_ptr<QtCameraTrack>(new QtCameraTrack(chosen, options));
}

QtCameraTrack::QtCameraTrack(const QCameraDevice &device, const CameraCaptureOptions &options)
    : m_id(QStringLiteral("TR_camera_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_deviceId(QString::fromUtf8(device.id()))
    , m_camera(device)
{
    const QList<QCameraFormat> formats = device.videoFormats();
    QList<CameraFormatOffer> offers;
    // One offer for each format in the same order, so the chosen index also fits formats. With no
    // choice the camera keeps its own default.
    for (const QCameraFormat &format : formats)
        offers.append({format.resolution(), format.minFrameRate(), format.maxFrameRate()});
    if (const auto choice = nearestCameraFormat(offers, QSize(options.width, options.height), options.maxFrameRate))
        m_camera.setCameraFormat(formats[choice->index]);
    m_session.setCamera(&m_camera);
    m_session.setVideoSink(&m_sink);
}

void QtCameraTrack::start(RoomDone done)
{
    if (m_stopped) {
        // Deferred, so done doesn't run inside start, and dropped if the track is destroyed first.
        QTimer::singleShot(0, this, [done] { done(QStringLiteral("the track was stopped")); });
        return;
    }
    if (m_camera.isActive()) {
        QTimer::singleShot(0, this, [done] { done({}); });
        return;
    }
    // Whichever comes first answers: the camera running, or its error.
    auto answered = std::make_shared<bool>(false);
    // Both connections hold copies of this lambda, so the flag is shared: after
    // activeChanged(true) answers, a later error finds it set and done isn't called twice.
    auto answer = [answered, done](const QString &error) {
        if (*answered)
            return;
        *answered = true;
        done(error);
    };
    connect(&m_camera, &QCamera::activeChanged, this, [answer](bool active) {
        if (active)
            answer({});
    });
    connect(&m_camera, &QCamera::errorOccurred, this,
            [answer](QCamera::Error, const QString &text) { answer(QStringLiteral("the camera failed: ") + text); });
    m_camera.start();
}

void QtCameraTrack::stop()
{
    m_stopped = true;
    m_camera.stop();
}

QWidget *QtCameraTrack::createView(QWidget *parent)
{
    auto *view = new QtVideoView(parent);
    connect(&m_sink, &QVideoSink::videoFrameChanged, view, &QtVideoView::setFrame);
    return view;
}

void QtCameraTrack::setVideoHandler(VideoHandler handler)
{
    // Drops the previous handler's connection, so at most one is fed; an empty handler just
    // detaches.
    disconnect(m_toRoom);
    if (!handler)
        return;
    m_toRoom = connect(&m_sink, &QVideoSink::videoFrameChanged, this, [handler](const QVideoFrame &frame) {
        const QImage image = frame.toImage();
        // Frames that can't be converted are skipped, so the handler gets no null image.
        if (!image.isNull())
            handler(image);
    });
}
