/*
 * Runs one camera track at a time for the preview and paints a placeholder when there is no
 * picture. show() records the latest wish and starts apply() unless it is already running; apply()
 * loops until no wish is pending, so wishes made during a camera start are handled afterwards.
 * m_track and m_view belong together and are both cleared by dropTrack().
 */
#include "screens/settings/media_preview.h"

#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "room/room_call.h"
#include "room/room_client.h"

#include <QPainter>

namespace {

// A crossed-out camera ("videocam_off") in the icon font.
constexpr auto cameraOff = static_cast<AppIcon>(0xe04c);
constexpr QRgb placeholderBlue = 0xFF1FD5F9;

} // namespace

MediaPreview::MediaPreview(ClientsSource clients, QWidget *parent)
    : QWidget(parent)
    , m_clients(std::move(clients))
{
    setObjectName(QStringLiteral("media_preview"));
    setFixedSize(320, 240);
    setAccessibleName(QStringLiteral("Camera preview"));
}

MediaPreview::~MediaPreview()
{
    if (m_track)
        m_track->stop();
}

void MediaPreview::show(std::optional<QString> cameraId)
{
    m_wanted = std::move(cameraId);
    // A separate flag is needed because an empty m_wanted is itself a wish, for no camera.
    m_wishPending = true;
    if (!m_busy)
        spawn(apply(), QStringLiteral("MediaPreview"));
}

std::optional<QString> MediaPreview::shownCamera() const
{
    if (m_track && m_view)
        return m_track->deviceId();
    return std::nullopt;
}

QCoro::Task<> MediaPreview::apply()
{
    const QPointer<MediaPreview> alive(this);
    m_busy = true;
    // If b is asked for while a is starting, m_wanted becomes b and the flag is set again; once a
    // has started, the next round drops it and starts b. Several wishes in between collapse into
    // the last.
    while (m_wishPending) {
        m_wishPending = false;
        const std::optional<QString> wanted = m_wanted;
        // The running camera is the one wanted: nothing to do.
        if (wanted && m_track && m_view && m_track->deviceId() == *wanted)
            continue;
        dropTrack();
        if (!wanted)
            continue;
        RoomClientFactory *clients = m_clients ? m_clients() : nullptr;
        if (!clients) {
            fail(QStringLiteral("there is no camera capture in this build"));
            continue;
        }
        CameraCaptureOptions capture;
        capture.width = 1280;
        capture.height = 720;
        capture.maxFrameRate = 30;
        capture.maxBitrate = 1'700'000;
        capture.deviceId = *wanted;
        capture.frontCamera = true;
        QString error;
        const std::shared_ptr<LocalTrack> track = clients->createCameraTrack(capture, &error);
        if (!track) {
            fail(error);
            continue;
        }
        // Held before the wait, so that the preview's end stops it whatever happens.
        m_track = track;
        auto starting = roomcall::awaitDone([track](RoomDone done) { track->start(std::move(done)); });
        const QString startError = co_await starting;
        // The widget may have been destroyed during the wait. Then no member may be touched; the
        // local shared pointer still allows the track to be stopped.
        if (!alive) {
            track->stop();
            co_return;
        }
        if (!startError.isEmpty()) {
            dropTrack();
            fail(startError);
            continue;
        }
        // A newer wish waits: this track goes at the top of the loop unless it is the one.
        m_view = track->createView(this);
        if (m_view) {
            m_view->setGeometry(rect());
            m_view->show();
            setAccessibleDescription(QStringLiteral("Showing the camera ") + track->deviceId());
        }
        update();
    }
    m_busy = false;
}

void MediaPreview::dropTrack()
{
    if (m_track)
        m_track->stop();
    m_track.reset();
    // Deleting the view also clears the QPointer, and deleting null does nothing, so this works
    // without a view.
    delete m_view.data();
    update();
}

void MediaPreview::fail(const QString &error)
{
    appLog().error(QStringLiteral("MediaPreview: the camera preview failed: ") + error);
    setAccessibleDescription(QStringLiteral("No camera picture"));
    emit failed(error);
    update();
}

void MediaPreview::resizeEvent(QResizeEvent *)
{
    if (m_view)
        m_view->setGeometry(rect());
}

void MediaPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), style::withOpacity(style::colour::black, 0.54));
    if (m_view)
        return;
    // 35 is half the icon's 70, which centres it: at 320 x 240 its corner is at 125, 85.
    const QRectF icon(QPointF(width() / 2.0 - 35, height() / 2.0 - 35), QSizeF(70, 70));
    paintIcon(painter, icon, cameraOff, QColor::fromRgba(placeholderBlue));
}
