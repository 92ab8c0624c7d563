#pragma once

#include <QList>
#include <QString>

#include <optional>

// What a room tells of its participants, as values: the room hands out a fresh copy after
// each change, so the state that holds one compares by value. Header only.

enum class TrackKind { audio, video };
enum class TrackSource { camera, microphone, screenShare, screenShareAudio, unknown };
enum class ConnectionQuality { unknown, excellent, good, poor };
// A remote video's preferred quality (its simulcast layer).
enum class VideoQuality { low, medium, high };

// One track a participant publishes.
struct TrackPublication {
    QString sid;
    QString name;
    TrackKind kind = TrackKind::video;
    TrackSource source = TrackSource::unknown;
    bool muted = false;
    // A remote publication: its track is here (the server allowed the subscription and the
    // track arrived). A local publication always has its track.
    bool subscribed = false;
    // A remote publication: false when the server does not let us subscribe to it.
    bool subscriptionAllowed = true;

    bool operator==(const TrackPublication &) const = default;
};

struct RoomParticipant {
    QString sid;
    QString identity;
    QString name;
    QString metadata;
    bool isLocal = false;
    bool isSpeaking = false;
    // 0 (silent) to 1.
    double audioLevel = 0;
    // Milliseconds since the epoch; 0 when it never spoke.
    qint64 lastSpokeAtMs = 0;
    // The join time in seconds since the epoch from the server's participant information;
    // none without that information.
    std::optional<qint64> joinedAtSeconds;
    ConnectionQuality connectionQuality = ConnectionQuality::unknown;
    // Whether it reports its publications as end-to-end encrypted.
    bool isEncrypted = false;
    QList<TrackPublication> publications;

    bool hasVideo() const
    {
        for (const TrackPublication &publication : publications) {
            if (publication.kind == TrackKind::video)
                return true;
        }
        return false;
    }

    bool operator==(const RoomParticipant &) const = default;
};
