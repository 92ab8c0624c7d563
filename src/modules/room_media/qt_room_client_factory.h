#pragma once

#include "room/room_client.h"

// Local tracks over Qt Multimedia; rooms over the media server's client library.
class QtRoomClientFactory final : public RoomClientFactory
{
public:
    std::shared_ptr<RoomClient> createRoom(const RoomSettings &settings, QString *error) override;
    std::shared_ptr<LocalTrack> createMicrophoneTrack(const AudioCaptureOptions &options, QString *error) override;
    std::shared_ptr<LocalTrack> createCameraTrack(const CameraCaptureOptions &options, QString *error) override;
};
