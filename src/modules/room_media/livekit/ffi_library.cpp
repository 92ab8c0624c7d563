/*
 * Loads the media client library into the process once, with the stub it binds to, and carries
 * protobuf messages across its C interface. Requests run on the caller's thread and are answered
 * at once. Events enter through onEvent() on the library's threads, which frees frame buffers
 * itself and queues the content to this object's thread, where the handlers run. The global g_live
 * links those callbacks to the object: it is set just before the library is initialized and
 * cleared by dispose(). After disposal requests fail, handles are no longer passed on, and
 * instance() returns null for the rest of the process.
 */
#include "modules/room_media/livekit/ffi_library.h"

#include "platform/code_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr auto libraryVariable = "TERVALIN_LIVEKIT_FFI";
constexpr auto stubName = "libtervalin_napi_stub.so";

// The library calls back on its threads with no context of ours; this is the one it reaches.
std::atomic<FfiLibrary *> g_live{nullptr};

QString moduleFolder()
{
    // This module is mapped through the descriptor that was checked (/proc/self/fd/N), so its
    // own name says nothing of where it lies: the kernel's map of the process names the file.
    const auto here = reinterpret_cast<quintptr>(&moduleFolder);
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Read whole: a file of /proc has no size, so atEnd() would say it is over before it began.
    const QByteArray lines = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    for (const QByteArray &raw : lines.split('\n')) {
        // "start-end perms offset dev inode path"
        const QByteArray line = raw.trimmed();
        // simplified() collapses the padding before the path, so the path starts in field 5
        // however many spaces the kernel put there.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Anonymous mappings have only five fields, and entries such as [heap] do not start with a
        // slash; neither names a file.
        if (fields.size() < 6 || !fields[5].startsWith('/'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool startOk = false;
        bool endOk = false;
        // Both bounds are bare hexadecimal and the end is exclusive: with 1000-2000, address 2000
        // belongs to the next mapping. A missing bound reads as an empty string, which fails to
        // convert and skips the line.
        const quintptr start = range.value(0).toULongLong(&startOk, 16);
        const quintptr end = range.value(1).toULongLong(&endOk, 16);
        // The path is cut from the unsplit line, starting where field 5 begins, so a folder with a
        // space in its name stays whole.
        if (startOk && endOk && here >= start && here < end)
            return QFileInfo(QString::fromLocal8Bit(line.mid(line.indexOf(fields[5])))).absolutePath();
    }
    // Reached when the map could not be read or no file mapping holds this address; the dynamic
    // linker's name is then the best there is.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&moduleFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// Runs on the library's thread that delivered the batch. Levels other than error, warning and info
// are discarded, and errors come out as warnings.
void forwardLogs(const livekit::proto::LogBatch &batch)
{
    for (const auto &record : batch.records()) {
        const QString line
            = QStringLiteral("LiveKitFfi: [%1] %2")
                  .arg(QString::fromStdString(record.target()), QString::fromStdString(record.message()));
        switch (record.level()) {
        case livekit::proto::LOG_ERROR: qWarning().noquote() << line; break;
        case livekit::proto::LOG_WARN: qWarning().noquote() << line; break;
        case livekit::proto::LOG_INFO: qInfo().noquote() << line; break;
        default: break;
        }
    }
}

} // namespace

// An empty variable counts as unset. A path taken from the variable goes through the same hash
// check in load() as the default one.
QString FfiLibrary::libraryPath()
{
    const QString chosen = qEnvironmentVariable(libraryVariable);
    if (!chosen.isEmpty())
        return chosen;
    return moduleFolder() + QStringLiteral("/" TERVALIN_LIVEKIT_FFI_NAME);
}

FfiLibrary *FfiLibrary::instance(QString *error)
{
    static FfiLibrary *loaded = nullptr;
    // The pointer is kept after disposal, so that a library that was ended can be told from one
    // that was never loaded: the first is refused for good, the second is loaded.
    if (loaded && loaded->m_disposed) {
        if (error)
            *error = QStringLiteral("the media client library was disposed");
        return nullptr;
    }
    if (loaded)
        return loaded;
    auto *library = new FfiLibrary;
    if (!load(library, error)) {
        // load() stores the object in g_live only after its last check that can fail, so onEvent()
        // cannot hold a pointer to what is deleted here.
        delete library;
        return nullptr;
    }
    loaded = library;
    return loaded;
}

// The order is fixed: open the library file, open and map the stub, map the library, find its
// functions, set g_live, initialize. A false return means that initialize was not called, so no
// event can come for the object.
bool FfiLibrary::load(FfiLibrary *library, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("the media client library cannot be used: ") + why;
        return false;
    };
    const QString path = libraryPath();
    QString why;
    const int fd = codefile::openChecked(path, {QByteArrayLiteral(TERVALIN_LIVEKIT_FFI_SHA256)}, &why);
    if (fd < 0)
        return fail(why
                    + QStringLiteral(" (scripts/install-deps.sh installs version " TERVALIN_LIVEKIT_FFI_VERSION ")"));

    // The stand-ins of Node's functions first, with global symbols, so the library binds to them.
    // They run in this process as much as the library does: the same check, no hash pinned.
    const QString stub = moduleFolder() + QStringLiteral("/") + QLatin1String(stubName);
    const int stubFd = codefile::openChecked(stub, {}, &why);
    // The library's descriptor is already open here, so both failures of the stub close it before
    // they return.
    if (stubFd < 0) {
        ::close(fd);
        return fail(QStringLiteral("the Node stand-ins were refused: ") + why);
    }
    if (!codefile::mapChecked(stubFd, RTLD_NOW | RTLD_GLOBAL, &why)) {
        ::close(fd);
        return fail(QStringLiteral("the Node stand-ins did not load: ") + why);
    }
    // Mapped through the descriptor that was checked, not the path, which may have changed since.
    void *handle = codefile::mapChecked(fd, RTLD_NOW | RTLD_LOCAL, &why);
    if (!handle)
        return fail(QStringLiteral("%1 did not load: %2").arg(path, why));
    auto initialize = reinterpret_cast<Initialize>(dlsym(handle, "livekit_ffi_initialize"));
    library->m_request = reinterpret_cast<Request>(dlsym(handle, "livekit_ffi_request"));
    library->m_dropHandle = reinterpret_cast<DropHandle>(dlsym(handle, "livekit_ffi_drop_handle"));
    library->m_dispose = reinterpret_cast<Dispose>(dlsym(handle, "livekit_ffi_dispose"));
    // All four functions must be there before the first is called, so a library with half the
    // interface is not started.
    if (!initialize || !library->m_request || !library->m_dropHandle || !library->m_dispose)
        return fail(path + QStringLiteral(" lacks the functions of the client library's C interface"));

    // The library stays mapped for the process: its threads may run until disposed.
    g_live.store(library);
    // g_live is set first because the library may call onEvent() from its own threads at once; an
    // event that came before the store would be dropped.
    initialize(&FfiLibrary::onEvent, true, "cpp", TERVALIN_LIVEKIT_FFI_VERSION);
    // Runs when the application object is destroyed. An earlier dispose() has emptied g_live, and
    // then nothing is left to do.
    qAddPostRoutine([] {
        if (FfiLibrary *live = g_live.load())
            live->dispose();
    });
    qInfo().noquote() << QStringLiteral("FfiLibrary: media client library %1 loaded from %2")
                             .arg(QStringLiteral(TERVALIN_LIVEKIT_FFI_VERSION), path);
    return true;
}

// The answer's bytes belong to the library and are held by the handle returned with them, so they
// are parsed first and the handle is dropped afterwards, also when parsing failed.
bool FfiLibrary::request(const livekit::proto::FfiRequest &request, livekit::proto::FfiResponse *response,
                         QString *error)
{
    if (m_disposed) {
        if (error)
            *error = QStringLiteral("the media client library was disposed");
        return false;
    }
    std::string bytes;
    // The Partial calls, here and when parsing, leave out protobuf's check for missing required
    // fields.
    request.SerializePartialToString(&bytes);
    const quint8 *answer = nullptr;
    size_t answerSize = 0;
    const quint64 answerHandle
        = m_request(reinterpret_cast<const quint8 *>(bytes.data()), bytes.size(), &answer, &answerSize);
    const bool parsed = answer && response->ParsePartialFromArray(answer, int(answerSize));
    if (answerHandle != 0)
        m_dropHandle(answerHandle);
    // error is written only on failure, so callers can test their own string for emptiness. True
    // means that an answer was parsed; what it says is for the caller to look at.
    if (!parsed && error)
        *error = QStringLiteral("the media client library gave no readable answer");
    return parsed;
}

// Zero stands for no handle, so callers may pass a field that was never filled.
void FfiLibrary::dropHandle(quint64 handle)
{
    if (handle != 0 && !m_disposed)
        m_dropHandle(handle);
}

// Ids start at 1, which leaves 0 free to mean that no handler was added.
int FfiLibrary::addEventHandler(EventHandler handler)
{
    const int id = ++m_lastHandlerId;
    m_handlers.insert(id, std::move(handler));
    return id;
}

void FfiLibrary::removeEventHandler(int id)
{
    m_handlers.remove(id);
}

void FfiLibrary::setVideoFrameHandler(quint64 streamHandle, VideoFrameHandler handler)
{
    m_videoHandlers.insert(streamHandle, std::move(handler));
}

void FfiLibrary::setAudioFrameHandler(quint64 streamHandle, AudioFrameHandler handler)
{
    m_audioHandlers.insert(streamHandle, std::move(handler));
}

// Frames already queued to this thread find no handler after this and are discarded on delivery.
void FfiLibrary::removeStreamHandlers(quint64 streamHandle)
{
    m_videoHandlers.remove(streamHandle);
    m_audioHandlers.remove(streamHandle);
}

void FfiLibrary::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    g_live.store(nullptr);
    m_handlers.clear();
    m_videoHandlers.clear();
    m_audioHandlers.clear();
    // Called last: with g_live empty, whatever the library still emits while it shuts down is
    // dropped at the top of onEvent().
    m_dispose();
}

// On a thread of the library. Frames are copied and their buffers freed here, so a busy UI
// thread never holds the library's memory; everything else is posted as it came.
void FfiLibrary::onEvent(const quint8 *data, size_t size)
{
    FfiLibrary *library = g_live.load();
    if (!library)
        return;
    // Shared, so the queued call at the end can keep the message after this function returns
    // without copying it.
    auto event = std::make_shared<Event>();
    if (!event->ParsePartialFromArray(data, int(size))) {
        qWarning("FfiLibrary: an event of the media client library could not be read; dropped");
        return;
    }
    // The library's object lives for the process; the flag above is what ends its events.
    FfiLibrary *target = library;
    if (event->has_video_stream_event() && event->video_stream_event().has_frame_received()) {
        const auto &received = event->video_stream_event().frame_received().buffer();
        const auto &info = received.info();
        QImage frame;
        // Another pixel format or missing data leaves the image null; its buffer is still freed
        // below.
        if (info.type() == livekit::proto::RGBA && info.data_ptr() != 0 && info.width() > 0 && info.height() > 0) {
            // Without a stride the rows are taken as packed, four bytes a pixel: a width of 640
            // gives 2560 bytes.
            const qsizetype stride
                = info.has_stride() && info.stride() > 0 ? info.stride() : qsizetype(info.width()) * 4;
            // A QImage built on a raw pointer only borrows the memory. copy() gives it pixels of
            // its own, which has to happen before the handle is dropped.
            frame = QImage(reinterpret_cast<const uchar *>(info.data_ptr()), int(info.width()), int(info.height()),
                           stride, QImage::Format_RGBA8888)
                        .copy();
        }
        library->m_dropHandle(received.handle().id());
        const quint64 stream = event->video_stream_event().stream_handle();
        if (!frame.isNull())
            QMetaObject::invokeMethod(
                library, [target, stream, frame] { target->deliverVideo(stream, frame); }, Qt::QueuedConnection);
        return;
    }
    if (event->has_audio_stream_event() && event->audio_stream_event().has_frame_received()) {
        const auto &received = event->audio_stream_event().frame_received().frame();
        const auto &info = received.info();
        QByteArray samples;
        // The size covers all channels: 480 samples on each of 2 channels, 2 bytes each, are 1920
        // bytes.
        if (info.data_ptr() != 0 && info.num_channels() > 0)
            samples
                = QByteArray(reinterpret_cast<const char *>(info.data_ptr()),
                             qsizetype(info.samples_per_channel()) * info.num_channels() * qsizetype(sizeof(qint16)));
        library->m_dropHandle(received.handle().id());
        const quint64 stream = event->audio_stream_event().stream_handle();
        const int rate = int(info.sample_rate());
        const int channels = int(info.num_channels());
        QMetaObject::invokeMethod(
            library,
            [target, stream, samples, rate, channels] { target->deliverAudio(stream, samples, rate, channels); },
            Qt::QueuedConnection);
        return;
    }
    if (event->has_logs()) {
        forwardLogs(event->logs());
        return;
    }
    // A panic is logged at once and still goes on to the handlers like other events.
    if (event->has_panic())
        qCritical().noquote() << QStringLiteral("FfiLibrary: the media client library panicked: ")
                + QString::fromStdString(event->panic().message());
    QMetaObject::invokeMethod(
        library, [target, event] { target->dispatch(*event); }, Qt::QueuedConnection);
}

void FfiLibrary::dispatch(const Event &event)
{
    // An event queued before the disposal can still arrive here after it.
    if (m_disposed)
        return;
    // A handler may remove itself or others: run the ones present when the event came.
    const QList<int> ids = m_handlers.keys();
    for (const int id : ids) {
        // Looked up again for each id, since a handler run earlier in this loop may have removed
        // this one.
        const auto found = m_handlers.constFind(id);
        if (found != m_handlers.constEnd()) {
            // Copied, because a handler that removes itself would otherwise destroy the function
            // that is running.
            const EventHandler handler = found.value();
            handler(event);
        }
    }
}

// Needs no look at m_disposed, nor does deliverAudio(): dispose() empties the handler tables, so a
// late frame finds nothing.
void FfiLibrary::deliverVideo(quint64 stream, const QImage &frame)
{
    const auto found = m_videoHandlers.constFind(stream);
    if (found != m_videoHandlers.constEnd()) {
        const VideoFrameHandler handler = found.value();
        handler(frame);
    }
}

void FfiLibrary::deliverAudio(quint64 stream, const QByteArray &samples, int sampleRate, int channels)
{
    const auto found = m_audioHandlers.constFind(stream);
    if (found != m_audioHandlers.constEnd()) {
        const AudioFrameHandler handler = found.value();
        handler(samples, sampleRate, channels);
    }
}
