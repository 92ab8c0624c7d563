/*
 * Captures one microphone as 48 kHz mono 16-bit PCM and passes it on in blocks of equal length.
 * Starting opens the device, after which each readiness signal moves its bytes into a pending
 * buffer that is cut into blocks for the handler. Stopping closes the device for good, and a later
 * start reports an error.
 */
#include "modules/room_media/qt_microphone_track.h"

#include <QMediaDevices>
#include <QTimer>
#include <QUuid>

namespace {

constexpr int kSampleRate = 48000;

} // namespace

std::shared_ptr<QtMicrophoneTrack> QtMicrophoneTrack::create(const AudioCaptureOptions &options, QString *error)
{
    QAudioDevice chosen = QMediaDevices::defaultAudioInput();
    if (!options.deviceId.isEmpty()) {
        // An id that matches nothing leaves this null, so the default isn't used in its place.
        chosen = {};
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == options.deviceId)
                chosen = device;
        }
    }
    if (chosen.isNull()) {
        if (error)
            *error = options.deviceId.isEmpty() ? QStringLiteral("no microphone is present")
                                                : QStringLiteral("no microphone has the id ") + options.deviceId;
        return nullptr;
    }
    return std::shared_ptr<QtMicrophoneTrack>(new QtMicrophoneTrack(chosen));
}

QtMicrophoneTrack::QtMicrophoneTrack(const QAudioDevice &device)
    : m_id(QStringLiteral("TR_microphone_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_deviceId(QString::fromUtf8(device.id()))
    , m_device(device)
{
}

void QtMicrophoneTrack::start(RoomDone done)
{
    QString error;
    if (m_stopped) {
        error = QStringLiteral("the track was stopped");
    } else if (!m_input) {
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_source = std::make_unique<QAudioSource>(m_device, format);
        m_input = m_source->start();
        // On failure both members are reset, so the next start tries to open the device again.
        if (!m_input || m_source->error() != QAudio::NoError) {
            error = QStringLiteral("the microphone did not open (error %1)").arg(int(m_source->error()));
            m_source.reset();
            m_input = nullptr;
        } else {
            // Read as it fills, so the buffer never does; whole 10 ms blocks go on.
            QIODevice *input = m_input;
            connect(input, &QIODevice::readyRead, this, [this, input] {
                m_pending += input->readAll();
                // 480 samples of 2 bytes make 960 bytes. With 2000 bytes pending, two blocks go
                // out and 80 wait for the next read.
                constexpr qsizetype block = kSampleRate / 100 * qsizetype(sizeof(qint16));
                while (m_pending.size() >= block) {
                    const QByteArray pcm = m_pending.left(block);
                    m_pending.remove(0, block);
                    // Without a handler the block is still removed, so old sound doesn't pile up.
                    if (m_handler)
                        m_handler(pcm, kSampleRate, 1);
                }
            });
        }
    }
    // Also answers a start while already running, with an empty error, meaning success.
    QTimer::singleShot(0, this, [done, error] { done(error); });
}

void QtMicrophoneTrack::stop()
{
    m_stopped = true;
    if (m_source)
        m_source->stop();
    m_source.reset();
    // The device pointer belongs to the source, so it must not outlive the reset.
    m_input = nullptr;
}
