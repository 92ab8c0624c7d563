/*
 * Each call forwards to one concrete class: the room is constructed directly, the tracks come from
 * their static create functions, whose result is passed on unchanged.
 */
#include "modules/room_media/qt_room_client_factory.h"

#include "modules/room_media/qt_camera_track.h"
#include "modules/room_media/qt_microphone_track.h"
#include "modules/room_media/livekit/livekit_room_client.h"

std::shared_ptr<RoomClient> QtRoomClientFactory::createRoom(const RoomSettings &settings, QString *)
{
    return std::make_shared<LiveKitRoomClient>(settings);
}

// Can return null, with the reason in error, so test the result before calling start().
std::shared_ptr<LocalTrack> QtRoomClientFactory::createMicrophoneTrack(const AudioCaptureOptions &options,
                                                                       QString *error)
{
    return QtMicrophoneTrack::create(options, error);
}

std::shared_ptr<LocalTrack> QtRoomClientFactory::createCameraTrack(const CameraCaptureOptions &options, QString *error)
{
    return QtCameraTrack::create(options, error);
}
