/*
 * Captures a screen by polling: each timer tick runs grab(), which takes a snapshot, shrinks it if
 * needed and hands it first to the views, then to the handler. start() and stop() only switch the
 * timer, and a stopped track cannot be started again.
 */
#include "modules/room_media/qt_screen_track.h"

#include "modules/room_media/qt_video_view.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QUuid>

std::shared_ptr<QtScreenTrack> QtScreenTrack::create(const ScreenShareTrackOptions &options, QString *error)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (ScreenSource::screenId(screen->name()) == options.sourceId)
            return std::shared_ptr<QtScreenTrack>(new QtScreenTrack(screen, options));
    }
    if (error)
        *error = QStringLiteral("no screen has the id ") + options.sourceId;
    return nullptr;
}

QtScreenTrack::QtScreenTrack(QScreen *screen, const ScreenShareTrackOptions &options)
    : m_id(QStringLiteral("TR_screen_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_sourceId(options.sourceId)
    , m_screen(screen)
    , m_size(options.capture.width, options.capture.height)
{
    // The clamp also keeps the divisor from being zero: a rate of 0 becomes 1 (1000 ms), and 30
    // becomes 15 (66 ms).
    const int fps = std::clamp(options.maxFrameRate, 1, 15);
    m_timer.setInterval(1000 / fps);
    connect(&m_timer, &QTimer::timeout, this, &QtScreenTrack::grab);
}

void QtScreenTrack::start(RoomDone done)
{
    QString error;
    if (m_stopped)
        error = QStringLiteral("the track was stopped");
    else if (!m_screen)
        error = QStringLiteral("the screen is gone");
    else
        m_timer.start();
    // Posted, so done never runs inside start(); if the track is destroyed first, done is not
    // called.
    QTimer::singleShot(0, this, [done, error] { done(error); });
}

void QtScreenTrack::stop()
{
    m_stopped = true;
    m_timer.stop();
}

QWidget *QtScreenTrack::createView(QWidget *parent)
{
    auto *view = new QtVideoView(parent);
    m_views.append(view);
    return view;
}

void QtScreenTrack::grab()
{
    // The pointer clears itself when the screen object is destroyed; stopping the timer turns
    // isCapturing() false.
    if (!m_screen) {
        m_timer.stop();
        return;
    }
    QImage frame = m_screen->grabWindow(0).toImage();
    if (frame.isNull())
        return;
    // A 1920x1200 grab with a 1280x720 limit becomes 1152x720; smaller frames are not enlarged.
    if (frame.width() > m_size.width() || frame.height() > m_size.height())
        frame = frame.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Views may be deleted by their parents, so cleared pointers go before the loop dereferences
    // them.
    m_views.removeIf([](const QPointer<QWidget> &view) { return view.isNull(); });
    for (const QPointer<QWidget> &view : std::as_const(m_views))
        static_cast<QtVideoView *>(view.data())->setImage(frame);
    if (m_handler)
        m_handler(frame);
}
