#pragma once

// The media settings' keys in the preferences store.
namespace mediakeys {

inline constexpr auto enableVideo = "media-enable-video";
inline constexpr auto enableAudio = "media-enable-audio";
inline constexpr auto videoDeviceId = "media-video-device-id";
inline constexpr auto audioDeviceId = "media-audio-device-id";
inline constexpr auto videoDimensions = "media-video-dimensions";
// The dimensions preset when none is stored.
inline constexpr auto defaultVideoDimensions = "h720_169";

} // namespace mediakeys
