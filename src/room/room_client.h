#pragma once

#include "room/room_event.h"
#include "room/room_participant.h"
#include "room/room_settings.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The live room as the rest of the program sees it, whatever media client sits behind it.
// Header only: the late module that implements it builds against it without linking us.
//
// Every callback (done, events, audio bands) runs later, on the UI thread, never inside the
// call that starts it: a client whose library works on a thread of its own queues them.
// An empty error text in a done callback means success.
using RoomDone = std::function<void(const QString &error)>;

// A track of our own capture (a camera, a microphone, a screen), made before the room that
// publishes it, so that the same track serves a preview. It captures from start until stop.
class LocalTrack
{
public:
    virtual ~LocalTrack() = default;

    virtual QString id() const = 0;
    virtual TrackKind kind() const = 0;
    virtual TrackSource source() const = 0;
    virtual QString deviceId() const = 0;

    virtual void start(RoomDone done) = 0;
    // Ends the capture and frees the device at once; a second stop does nothing.
    virtual void stop() = 0;
    virtual bool isCapturing() const = 0;

    // A widget showing this track's frames scaled to fit without cropping, owned by parent;
    // null for an audio track.
    virtual QWidget *createView(QWidget *parent) = 0;

    // What the track captures, for the room that publishes it, on the UI thread while it
    // captures: interleaved 16-bit PCM (a microphone) or frames (a camera, a screen). An empty
    // function stops them; a track without media of that kind never calls it.
    using AudioHandler = std::function<void(const QByteArray &pcm, int sampleRate, int channels)>;
    using VideoHandler = std::function<void(const QImage &frame)>;
    virtual void setAudioHandler(AudioHandler) {}
    virtual void setVideoHandler(VideoHandler) {}
};

// Hears one room's events until it goes; made by the room.
class RoomEventListener
{
public:
    virtual ~RoomEventListener() = default;

    virtual void setHandler(std::function<void(const RoomEvent &)> handler) = 0;
};

// Hands out a track's audio level bands until it goes.
class AudioVisualizer
{
public:
    virtual ~AudioVisualizer() = default;
};

// A screen or a window that can be shared. A whole screen's id is "screen:" and the name
// Qt gives it (QScreen::name()), so the picker can list screens from Qt for any client; a
// window's id is the client's own.
struct ScreenSource {
    QString id;
    QString name;
    bool isWindow = false;

    static QString screenId(const QString &screenName) { return QStringLiteral("screen:") + screenName; }

    bool operator==(const ScreenSource &) const = default;
};

// What a room is connected with.
struct RoomConnectOptions {
    QString url;
    QString token;
    // The tracks published while connecting; none leaves that one out.
    std::shared_ptr<LocalTrack> microphone;
    std::shared_ptr<LocalTrack> camera;
    bool screenShare = false;
};

class RoomClientFactory;

// One voice and video room.
class RoomClient
{
public:
    virtual ~RoomClient() = default;

    virtual std::shared_ptr<RoomEventListener> createListener() = 0;

    // Warms the connection to the server up.
    virtual void prepareConnection(const QString &url, const QString &token, RoomDone done) = 0;
    virtual void connect(const RoomConnectOptions &options, RoomDone done) = 0;
    // Leaves the room.
    virtual void disconnect(RoomDone done) = 0;
    // Frees a room that will never connect (a failed or abandoned join) at once; it raises
    // no events afterwards.
    virtual void dispose() = 0;

    // Copies as they are now; the local participant is none before the room is connected.
    virtual QList<RoomParticipant> remoteParticipants() const = 0;
    virtual std::optional<RoomParticipant> localParticipant() const = 0;

    // The local participant's switches. A microphone or camera switched on without a track
    // publishes a new one with the room's default capture; off mutes it. Screen sharing off
    // unpublishes the shared screen.
    virtual void setMicrophoneEnabled(bool enabled, RoomDone done) = 0;
    virtual void setCameraEnabled(bool enabled, RoomDone done) = 0;
    virtual void setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done) = 0;
    // Makes a screen-share track of options.sourceId and publishes it as the local
    // participant's screen-share video.
    virtual void publishScreenShare(const ScreenShareTrackOptions &options, RoomDone done) = 0;
    // Restarts the local camera track with the other camera of a front/back pair (a desktop
    // with one camera restarts the same one).
    virtual void restartCamera(bool frontCamera, RoomDone done) = 0;
    // Where the switches and device choices get their microphone and camera tracks from; none:
    // the client's own capture. The scripted devices stand in for a machine without any.
    virtual void setTrackMaker(std::shared_ptr<RoomClientFactory> tracks) { (void)tracks; }

    // Device selection while joined. A muted microphone or camera stays muted on the new device.
    virtual void switchAudioInput(const QString &deviceId, RoomDone done) = 0;
    virtual void switchAudioOutput(const QString &deviceId, RoomDone done) = 0;
    virtual void switchVideoInput(const QString &deviceId, RoomDone done) = 0;
    // The devices in use now; empty: the system's default (or none chosen yet).
    virtual QString selectedAudioInput() const = 0;
    virtual QString selectedAudioOutput() const = 0;
    virtual QString selectedVideoInput() const = 0;

    // What the client can share besides Qt's screens: windows, where it can capture them.
    virtual void screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done) = 0;

    // A remote participant's publication (by the participant's identity and the
    // publication's sid): subscribe or not, and what we would like to receive of a video.
    virtual void setSubscribed(const QString &identity, const QString &publicationSid, bool subscribed, RoomDone done)
        = 0;
    virtual void setPreferredFrameRate(const QString &identity, const QString &publicationSid, int fps, RoomDone done)
        = 0;
    virtual void setPreferredQuality(const QString &identity, const QString &publicationSid, VideoQuality quality,
                                     RoomDone done)
        = 0;

    // A widget showing the video track of that id (a publication's sid or a local track's
    // id), owned by parent; null when there is none.
    virtual QWidget *createVideoView(const QString &trackId, QWidget *parent) = 0;
    // Calls onBands with the track's levels in that many bands (each 0 to 1) while the result
    // lives; null when there is no such audio track.
    virtual std::unique_ptr<AudioVisualizer> createAudioVisualizer(const QString &trackId, int bands,
                                                                   std::function<void(const QList<float> &)> onBands)
        = 0;
};

// Makes rooms and local tracks.
class RoomClientFactory
{
public:
    virtual ~RoomClientFactory() = default;

    // Null when it cannot; error says why.
    virtual std::shared_ptr<RoomClient> createRoom(const RoomSettings &settings, QString *error) = 0;
    virtual std::shared_ptr<LocalTrack> createMicrophoneTrack(const AudioCaptureOptions &options, QString *error) = 0;
    virtual std::shared_ptr<LocalTrack> createCameraTrack(const CameraCaptureOptions &options, QString *error) = 0;
};
