#include "modules/room_media/qt_media_device_enumerator.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcRoomMedia, "tervalin.room_media")

// Qt lists sound devices through the desktop's sound server and warns when there is none; a
// machine without one has no microphone or speaker to list, so it is not asked.
bool soundServerReachable()
{
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("pulse/native")));
}

QtMessageHandler previousHandler = nullptr;

// While Qt Multimedia starts on a machine known to have no sound server, its complaint that it
// cannot reach one is what we already know: said as information, not as a warning.
void noSoundServerIsNews(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("PulseAudioService:"))) {
        previousHandler(QtInfoMsg, context, QStringLiteral("QtMediaDeviceEnumerator: no sound server: ") + message);
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

QtMediaDeviceEnumerator::QtMediaDeviceEnumerator()
    : m_sound(soundServerReachable())
{
    if (!m_sound) {
        qCInfo(lcRoomMedia) << "QtMediaDeviceEnumerator: no sound server, so no microphone or speaker is listed";
        previousHandler = qInstallMessageHandler(noSoundServerIsNews);
    }
    // The first use of Qt Multimedia starts its sound-server client.
    m_devices = std::make_unique<QMediaDevices>();
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    Q_UNUSED(cameras);
    if (!m_sound)
        qInstallMessageHandler(previousHandler);
    QObject::connect(m_devices.get(), &QMediaDevices::videoInputsChanged, [this] { changed(); });
    if (m_sound) {
        QObject::connect(m_devices.get(), &QMediaDevices::audioInputsChanged, [this] { changed(); });
        QObject::connect(m_devices.get(), &QMediaDevices::audioOutputsChanged, [this] { changed(); });
    }
}

QtMediaDeviceEnumerator::~QtMediaDeviceEnumerator() = default;

MediaDeviceList QtMediaDeviceEnumerator::devices()
{
    MediaDeviceList list;
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        list.append({QString::fromUtf8(camera.id()), camera.description(), QStringLiteral("videoinput")});
    if (!m_sound)
        return list;
    for (const QAudioDevice &microphone : QMediaDevices::audioInputs())
        list.append({QString::fromUtf8(microphone.id()), microphone.description(), QStringLiteral("audioinput")});
    for (const QAudioDevice &speaker : QMediaDevices::audioOutputs())
        list.append({QString::fromUtf8(speaker.id()), speaker.description(), QStringLiteral("audiooutput")});
    return list;
}

void QtMediaDeviceEnumerator::setChangeHandler(std::function<void(const MediaDeviceList &)> handler)
{
    m_handler = std::move(handler);
}

void QtMediaDeviceEnumerator::changed()
{
    if (m_handler)
        m_handler(devices());
}
