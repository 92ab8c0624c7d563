#pragma once

#include "room/room_participant.h"

#include <QList>

#include <optional>

enum class ParticipantTrackType { kUserMedia, kScreenShare };

// One tile of the room page: a participant's camera and microphone, or its shared screen.
struct ParticipantTrack {
    RoomParticipant participant;
    ParticipantTrackType type = ParticipantTrackType::kUserMedia;

    bool operator==(const ParticipantTrack &) const = default;
};

// Below zero when a comes before b, above zero when after, zero when no rule decides: both
// speaking, the louder; then the later last-spoke time; then the one with video; then the
// earlier join (one without server information joined at nowMs).
int compareParticipants(const RoomParticipant &a, const RoomParticipant &b, qint64 nowMs);

// The tiles in display order: every shared screen first (remote ones in the room's order,
// then the local one), then the remote participants sorted by compareParticipants, then the
// local participant's own tile last.
QList<ParticipantTrack> buildParticipantTracks(const QList<RoomParticipant> &remote,
                                               const std::optional<RoomParticipant> &local, qint64 nowMs);
