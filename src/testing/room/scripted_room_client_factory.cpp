/*
 * Makes rooms and local tracks that all share one script, so a failure or hold set on the factory
 * also governs what it has made. Each create call records itself, asks the script whether its step
 * should fail, and only then builds the object and keeps a copy of the pointer. A refused call
 * returns null, with the failure text in error when the caller passed one.
 */
#include "testing/room/scripted_room_client_factory.h"

#include "testing/room/scripted_local_track.h"
#include "testing/room/scripted_room_client.h"

ScriptedRoomClientFactory::ScriptedRoomClientFactory() = default;

ScriptedRoomClientFactory::~ScriptedRoomClientFactory() = default;

std::shared_ptr<RoomClient> ScriptedRoomClientFactory::createRoom(const RoomSettings &settings, QString *error)
{
    // Recorded before the failure check, so a refused attempt shows up in calls() too.
    m_script->calls.append(QStringLiteral("create room codec=%1").arg(settings.preferredVideoCodec));
    if (const QString failure = m_script->failureOf(ScriptedStep::createRoom); !failure.isEmpty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    auto room = std::make_shared<ScriptedRoomClient>(m_script, settings);
    m_rooms.push_back(room);
    return room;
}

std::shared_ptr<LocalTrack> ScriptedRoomClientFactory::createMicrophoneTrack(const AudioCaptureOptions &options,
                                                                             QString *error)
{
    // Stored ahead of the failure check, so lastMicrophoneOptions() also reports a refused
    // attempt.
    m_microphoneOptions = options;
    m_script->calls.append(QStringLiteral("create microphone track ") + options.deviceId);
    if (const QString failure = m_script->failureOf(ScriptedStep::createMicrophoneTrack); !failure.isEmpty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    // Both kinds of track draw on one counter: on a fresh script a microphone and then a camera
    // become TR_microphone_1 and TR_camera_2. A refused call uses up no number.
    auto track
        = std::make_shared<ScriptedLocalTrack>(m_script, QStringLiteral("TR_microphone_%1").arg(m_script->nextTrack++),
                                               TrackSource::microphone, options.deviceId);
    m_tracks.push_back(track);
    return track;
}

std::shared_ptr<LocalTrack> ScriptedRoomClientFactory::createCameraTrack(const CameraCaptureOptions &options,
                                                                         QString *error)
{
    m_cameraOptions = options;
    m_script->calls.append(QStringLiteral("create camera track ") + options.deviceId);
    if (const QString failure = m_script->failureOf(ScriptedStep::createCameraTrack); !failure.isEmpty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    auto track = std::make_shared<ScriptedLocalTrack>(
        m_script, QStringLiteral("TR_camera_%1").arg(m_script->nextTrack++), TrackSource::camera, options.deviceId);
    m_tracks.push_back(track);
    return track;
}

int ScriptedRoomClientFactory::capturingTracks() const
{
    int count = 0;
    // Each track is asked at the moment of the call, so a stopped one no longer counts though
    // m_tracks still holds it.
    for (const auto &track : m_tracks)
        count += track->isCapturing() ? 1 : 0;
    return count;
}
