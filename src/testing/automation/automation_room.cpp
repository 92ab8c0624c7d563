/*
 * Answers one JSON request about the room held by the shared LiveKitBloc, with an object whose
 * "ok" tells the outcome. "state" is read from the bloc alone and so is answered first, whatever
 * kind of room client is in use. The other actions reach past the bloc to the last scripted room,
 * which must be connected, and change its participants; the room then tells its listeners, so the
 * bloc learns of the change through events.
 */
#include "testing/automation/automation_room.h"

#include "blocs/room/live_kit_bloc.h"
#include "platform/service_locator.h"
#include "testing/room/scripted_room_client.h"
#include "testing/room/scripted_room_client_factory.h"

#include <QDateTime>
#include <QJsonArray>

namespace automation {

namespace {

QJsonObject failure(const QString &error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

TrackPublication publicationOf(const QString &sid, TrackKind kind, TrackSource source)
{
    TrackPublication publication;
    publication.sid = sid;
    publication.kind = kind;
    publication.source = source;
    // Counts as subscribed from the start, so no setSubscribed call is needed first.
    publication.subscribed = true;
    return publication;
}

} // namespace

QJsonObject scriptRoom(const QJsonObject &request)
{
    // The shared pointer keeps the bloc alive until the answer is built from its state.
    const std::shared_ptr<LiveKitBloc> liveKit = serviceLocator().findShared<LiveKitBloc>();
    if (!liveKit)
        return failure(QStringLiteral("no room holder"));
    const QString action = request.value(QLatin1String("action")).toString();
    if (action == u"state") {
        const LiveKitState &state = liveKit->state();
        QJsonArray tiles;
        for (const ParticipantTrack &track : state.participantTracks) {
            tiles.append(QJsonObject{{QStringLiteral("identity"), track.participant.identity},
                                     {QStringLiteral("local"), track.participant.isLocal},
                                     {QStringLiteral("speaking"), track.participant.isSpeaking}});
        }
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("status"), liveKitStatusText(state.status)},
                           {QStringLiteral("tiles"), tiles}};
    }
    // The cast gives null for a factory of another kind, so the one test below covers a real room
    // client, a scripted factory without a room, and a room not yet connected.
    auto *scripted = dynamic_cast<ScriptedRoomClientFactory *>(liveKit->roomClients());
    const std::shared_ptr<ScriptedRoomClient> room = scripted ? scripted->lastRoom() : nullptr;
    if (!room || !room->isConnected())
        return failure(QStringLiteral("no scripted room is connected"));
    // Checked before the action's name, so an unknown action without an identity is answered with
    // "identity expected".
    const QString identity = request.value(QLatin1String("identity")).toString();
    if (identity.isEmpty())
        return failure(QStringLiteral("identity expected"));
    if (action == u"join") {
        RoomParticipant participant;
        // The ids derive from the identity: "anna" gives PA_anna, TR_cam_anna and TR_mic_anna,
        // which a journey can know beforehand.
        participant.sid = QStringLiteral("PA_") + identity;
        participant.identity = identity;
        participant.name = request.value(QLatin1String("name")).toString();
        participant.joinedAtSeconds = QDateTime::currentSecsSinceEpoch();
        participant.connectionQuality = ConnectionQuality::good;
        participant.publications
            = {publicationOf(QStringLiteral("TR_cam_") + identity, TrackKind::video, TrackSource::camera),
               publicationOf(QStringLiteral("TR_mic_") + identity, TrackKind::audio, TrackSource::microphone)};
        room->join(participant);
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    if (action == u"speak") {
        // A missing or non-numeric level becomes 0.8. The time is in milliseconds here, while a
        // join is stamped in seconds.
        room->speak(identity, request.value(QLatin1String("level")).toDouble(0.8), QDateTime::currentMSecsSinceEpoch());
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    return failure(QStringLiteral("unknown room action: ") + action);
}

} // namespace automation
