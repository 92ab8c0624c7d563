/*
 * Acts as a local track without a device: the script records each start and the first stop,
 * decides whether a start fails, and times its answer. Whether the track captures is settled
 * within start() itself, before that answer arrives.
 */
#include "room/scripted_local_track.h"

#include "room/scripted_room_script.h"
#include "room/scripted_video_view.h"

ScriptedLocalTrack::ScriptedLocalTrack(std::shared_ptr<ScriptedRoomScript> script, QString id, TrackSource source,
                                       QString deviceId)
    : m_script(std::move(script))
    , m_id(std::move(id))
    , m_source(source)
    , m_deviceId(std::move(deviceId))
{
}

TrackKind ScriptedLocalTrack::kind() const
{
    return m_source == TrackSource::microphone || m_source == TrackSource::screenShareAudio ? TrackKind::audio
                                                                                            : TrackKind::video;
}

void ScriptedLocalTrack::start(RoomDone done)
{
    // Only two steps exist for all sources, so a screen share takes the outcome scripted for
    // startCameraTrack, and its audio that of startMicrophoneTrack.
    const ScriptedStep step
        = kind() == TrackKind::audio ? ScriptedStep::startMicrophoneTrack : ScriptedStep::startCameraTrack;
    m_script->calls.append(QStringLiteral("start ") + m_id);
    const QString error = m_script->failureOf(step);
    // Capture runs from the call on, as a real device's would while it opens; a failed start
    // leaves nothing running.
    m_capturing = error.isEmpty() && !m_stopped;
    m_script->complete(step, [done, error] { done(error); });
}

void ScriptedLocalTrack::stop()
{
    // A repeated stop() adds no second entry. Stopping is final: a later start() still answers,
    // but m_capturing stays false.
    if (!m_stopped)
        m_script->calls.append(QStringLiteral("stop ") + m_id);
    m_stopped = true;
    m_capturing = false;
}

QWidget *ScriptedLocalTrack::createView(QWidget *parent)
{
    if (kind() != TrackKind::video)
        return nullptr;
    return new ScriptedVideoView(m_deviceId, parent);
}
