/*
 * Stands in for a capture device with a timer. start and stop set the capturing flag, syncMedia
 * creates or destroys the timer from that flag and the handler for the track's kind, and tick
 * makes one block or picture per timeout. Whatever changes the flag or a handler must call
 * syncMedia afterwards, or media would keep its old state. A stop is final: a later start no
 * longer captures.
 */
#include "testing/room/scripted_local_track.h"

#include "testing/room/scripted_room_script.h"
#include "testing/room/scripted_video_view.h"

#include <QColor>
#include <QImage>

#include <cmath>

ScriptedLocalTrack::ScriptedLocalTrack(std::shared_ptr<ScriptedRoomScript> script, QString id, TrackSource source,
                                       QString deviceId)
    : m_script(std::move(script))
    , m_id(std::move(id))
    , m_source(source)
    , m_deviceId(std::move(deviceId))
{
}

TrackKind ScriptedLocalTrack::kind() const
{
    return m_source == TrackSource::microphone || m_source == TrackSource::screenShareAudio ? TrackKind::audio
                                                                                            : TrackKind::video;
}

void ScriptedLocalTrack::start(RoomDone done)
{
    const ScriptedStep step
        = kind() == TrackKind::audio ? ScriptedStep::startMicrophoneTrack : ScriptedStep::startCameraTrack;
    m_script->calls.append(QStringLiteral("start ") + m_id);
    // Asked once, so the answer given later agrees with the capturing flag set now.
    const QString error = m_script->failureOf(step);
    // Capture runs from the call on, as a real device's would while it opens; a failed start
    // leaves nothing running.
    m_capturing = error.isEmpty() && !m_stopped;
    syncMedia();
    m_script->complete(step, [done, error] { done(error); });
}

void ScriptedLocalTrack::stop()
{
    // A repeated stop is logged once.
    if (!m_stopped)
        m_script->calls.append(QStringLiteral("stop ") + m_id);
    m_stopped = true;
    m_capturing = false;
    syncMedia();
}

QWidget *ScriptedLocalTrack::createView(QWidget *parent)
{
    if (kind() != TrackKind::video)
        return nullptr;
    return new ScriptedVideoView(m_deviceId, parent);
}

void ScriptedLocalTrack::setAudioHandler(AudioHandler handler)
{
    m_audio = std::move(handler);
    // An empty handler ends the timer; replacing one handler with another leaves it running.
    syncMedia();
}

void ScriptedLocalTrack::setVideoHandler(VideoHandler handler)
{
    m_video = std::move(handler);
    syncMedia();
}

// Media is made only while someone takes it and the track captures.
void ScriptedLocalTrack::syncMedia()
{
    const bool wanted = m_capturing && (kind() == TrackKind::audio ? bool(m_audio) : bool(m_video));
    if (!wanted) {
        m_media.reset();
        return;
    }
    if (m_media)
        return;
    m_media = std::make_unique<QTimer>();
    // 10 ms matches the 480 samples of a block at 48000 a second; 66 ms gives about 15 pictures a
    // second.
    m_media->setInterval(kind() == TrackKind::audio ? 10 : 66);
    // The timer is its own context object, so the connection ends with it, and it never outlives
    // the track that owns it.
    QObject::connect(m_media.get(), &QTimer::timeout, m_media.get(), [this] { tick(); });
    m_media->start();
}

void ScriptedLocalTrack::tick()
{
    if (kind() == TrackKind::audio) {
        constexpr int frames = 480;
        QByteArray pcm(frames * qsizetype(sizeof(qint16)), Qt::Uninitialized);
        auto *samples = reinterpret_cast<qint16 *>(pcm.data());
        // m_ticks counts samples across blocks, so the second block starts at 480. A block holds
        // 4.4 periods of the tone (480 * 440 / 48000), and starting each at 0 would break the
        // wave.
        for (int i = 0; i < frames; ++i, ++m_ticks)
            samples[i] = qint16(8000 * std::sin(2 * M_PI * 440 * double(m_ticks) / 48000));
        if (m_audio)
            m_audio(pcm, 48000, 1);
        return;
    }
    QImage frame(640, 360, QImage::Format_RGBA8888);
    frame.fill(QColor::fromHsv(int(qHash(m_deviceId) % 360), 160, 200));
    // A bar that moves, so the picture is seen to be live.
    const int x = int(++m_ticks * 8 % 640);
    for (int y = 0; y < 360; ++y) {
        for (int dx = 0; dx < 32 && x + dx < 640; ++dx)
            frame.setPixelColor(x + dx, y, Qt::white);
    }
    if (m_video)
        m_video(frame);
}
