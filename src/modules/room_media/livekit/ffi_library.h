#pragma once

#include "livekit_ffi.pb.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

// The media client library (one shared library from npm, with a C interface of protobuf
// messages), loaded once per process at the first room that needs it and disposed when the
// application goes. Its events arrive on its own threads; this posts each to the UI thread.
// UI thread only, apart from what the library's threads do inside.
class FfiLibrary final : public QObject
{
    Q_OBJECT

public:
    using Event = livekit::proto::FfiEvent;
    using EventHandler = std::function<void(const Event &)>;
    // A remote video frame as RGBA, or 10 ms of interleaved 16-bit PCM.
    using VideoFrameHandler = std::function<void(const QImage &)>;
    using AudioFrameHandler = std::function<void(const QByteArray &samples, int sampleRate, int channels)>;

    // The process's library, loaded on the first call that finds it sound; null with the
    // reason in error while it cannot be (missing, of another hash, writable by others). A
    // failed load is tried again at the next call.
    static FfiLibrary *instance(QString *error);
    // The file loaded: $TERVALIN_LIVEKIT_FFI when set, else the one beside this module.
    static QString libraryPath();

    // Sends one request and reads its immediate answer.
    bool request(const livekit::proto::FfiRequest &request, livekit::proto::FfiResponse *response, QString *error);
    // Frees a handle the library gave us; each exactly once.
    void dropHandle(quint64 handle);
    // The id to put in an asynchronous request and to find its callback by.
    quint64 nextAsyncId() { return ++m_lastAsyncId; }

    // Every event but stream frames, on the UI thread, in the order the library gave them.
    int addEventHandler(EventHandler handler);
    void removeEventHandler(int id);
    // The frames of one stream, on the UI thread; frames of a stream without one are dropped.
    void setVideoFrameHandler(quint64 streamHandle, VideoFrameHandler handler);
    void setAudioFrameHandler(quint64 streamHandle, AudioFrameHandler handler);
    void removeStreamHandlers(quint64 streamHandle);

    // Ends every room of the library and its threads; no event comes afterwards.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    using Initialize = void (*)(void (*)(const quint8 *, size_t), bool, const char *, const char *);
    using Request = quint64 (*)(const quint8 *, size_t, const quint8 **, size_t *);
    using DropHandle = bool (*)(quint64);
    using Dispose = void (*)();

    FfiLibrary() = default;
    static bool load(FfiLibrary *library, QString *error);
    static void onEvent(const quint8 *data, size_t size);
    void dispatch(const Event &event);
    void deliverVideo(quint64 stream, const QImage &frame);
    void deliverAudio(quint64 stream, const QByteArray &samples, int sampleRate, int channels);

    Request m_request = nullptr;
    DropHandle m_dropHandle = nullptr;
    Dispose m_dispose = nullptr;
    quint64 m_lastAsyncId = 0;
    int m_lastHandlerId = 0;
    QHash<int, EventHandler> m_handlers;
    QHash<quint64, VideoFrameHandler> m_videoHandlers;
    QHash<quint64, AudioFrameHandler> m_audioHandlers;
    bool m_disposed = false;
};
