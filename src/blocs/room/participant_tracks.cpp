#include "blocs/room/participant_tracks.h"

namespace {

qint64 joinedAtMs(const RoomParticipant &participant, qint64 nowMs)
{
    return participant.joinedAtSeconds ? *participant.joinedAtSeconds * 1000 : nowMs;
}

void addScreenShares(QList<ParticipantTrack> &tiles, const RoomParticipant &participant)
{
    for (const TrackPublication &publication : participant.publications) {
        if (publication.kind == TrackKind::video && publication.source == TrackSource::screenShare)
            tiles.append({participant, ParticipantTrackType::kScreenShare});
    }
}

} // namespace

int compareParticipants(const RoomParticipant &a, const RoomParticipant &b, qint64 nowMs)
{
    if (a.isSpeaking && b.isSpeaking && a.audioLevel != b.audioLevel)
        return a.audioLevel > b.audioLevel ? -1 : 1;
    if (a.lastSpokeAtMs != b.lastSpokeAtMs)
        return a.lastSpokeAtMs > b.lastSpokeAtMs ? -1 : 1;
    const bool aVideo = a.hasVideo();
    if (aVideo != b.hasVideo())
        return aVideo ? -1 : 1;
    const qint64 difference = joinedAtMs(a, nowMs) - joinedAtMs(b, nowMs);
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

QList<ParticipantTrack> buildParticipantTracks(const QList<RoomParticipant> &remote,
                                               const std::optional<RoomParticipant> &local, qint64 nowMs)
{
    QList<ParticipantTrack> screens;
    QList<ParticipantTrack> userMedia;
    for (const RoomParticipant &participant : remote) {
        userMedia.append({participant, ParticipantTrackType::kUserMedia});
        addScreenShares(screens, participant);
    }
    // A stable insertion sort that never steps outside the list: the rules need not form a
    // consistent order (levels count only while both speak), and std::sort may run past the
    // ends with a comparison that is not one. Rooms hold tens of participants.
    for (qsizetype i = 1; i < userMedia.size(); ++i) {
        qsizetype j = i;
        while (j > 0 && compareParticipants(userMedia[j].participant, userMedia[j - 1].participant, nowMs) < 0) {
            userMedia.swapItemsAt(j, j - 1);
            --j;
        }
    }
    if (local) {
        userMedia.append({*local, ParticipantTrackType::kUserMedia});
        addScreenShares(screens, *local);
    }
    return screens + userMedia;
}
