#pragma once

#include <QList>
#include <QString>

// What a room and its local tracks are made with. Header only: the room's late module
// builds against it without linking this layer.

// A camera's capture: the size asked for, the frame rate it may reach, and which camera.
struct CameraCaptureOptions {
    int width = 1280;
    int height = 720;
    int maxFrameRate = 30;
    // The encoding's ceiling in bit/s; 0 leaves it to the room.
    qint64 maxBitrate = 0;
    // Empty: the system's default camera.
    QString deviceId;
    bool frontCamera = true;

    bool operator==(const CameraCaptureOptions &) const = default;
};

// A microphone's capture and the processing asked of it.
struct AudioCaptureOptions {
    // Empty: the system's default microphone.
    QString deviceId;
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
    bool highPassFilter = false;
    bool typingNoiseDetection = true;

    bool operator==(const AudioCaptureOptions &) const = default;
};

struct ScreenShareCaptureOptions {
    int width = 1920;
    int height = 1080;

    bool operator==(const ScreenShareCaptureOptions &) const = default;
};

struct VideoEncoding {
    int maxFrameRate = 30;
    qint64 maxBitrate = 0;

    bool operator==(const VideoEncoding &) const = default;
};

// A screen-share track made while joined: what it captures, at which size and rate, and its
// encoding.
struct ScreenShareTrackOptions {
    // A ScreenSource's id.
    QString sourceId;
    ScreenShareCaptureOptions capture;
    VideoEncoding encoding{15, 2'500'000};
    int maxFrameRate = 15;

    bool operator==(const ScreenShareTrackOptions &) const = default;
};

// One simulcast layer: its size and encoding.
struct VideoLayer {
    int width = 0;
    int height = 0;
    VideoEncoding encoding;

    bool operator==(const VideoLayer &) const = default;
};

// The settings a room is made with; what is not named here is the client's default.
struct RoomSettings {
    CameraCaptureOptions defaultCamera;
    ScreenShareCaptureOptions defaultScreenShare;
    AudioCaptureOptions defaultMicrophone;
    QString preferredVideoCodec = QStringLiteral("VP8");
    VideoEncoding cameraEncoding{30, 5'000'000};
    VideoEncoding screenShareEncoding{15, 3'000'000};
    bool simulcast = true;
    // Empty lists: the client's default layers.
    QList<VideoLayer> cameraSimulcastLayers;
    QList<VideoLayer> screenShareSimulcastLayers;
    bool backupVideoCodec = false;
    QString microphoneTrackName = QStringLiteral("custom_audio_track_name");
    bool adaptiveStream = true;
    bool dynacast = true;

    bool operator==(const RoomSettings &) const = default;
};
