#pragma once

#include "platform/bloc.h"

#include <memory>

class MediaSettingsBloc;
// The room client of the live room; defined with the room itself.
class RoomClient;

enum class LiveKitStatus { initial, disconnected, connecting, connected, error };

// The live room of one match (one per process).
struct LiveKitState {
    std::shared_ptr<RoomClient> room; // none until connected
    LiveKitStatus status = LiveKitStatus::initial;

    // What the side bar shows its room controls for.
    bool isRoomActive() const { return status == LiveKitStatus::connected && room != nullptr; }

    bool operator==(const LiveKitState &) const = default;
};

// Leaves the room.
struct LiveKitDisconnectEvent {};

// Every event type runs drop-while-busy: a second join or leave while one runs is dropped.
class LiveKitBloc final : public Bloc<LiveKitState>
{
public:
    explicit LiveKitBloc(std::shared_ptr<MediaSettingsBloc> mediaSettings);

    const std::shared_ptr<MediaSettingsBloc> &mediaSettings() const { return m_mediaSettings; }

private:
    void onDisconnect(LiveKitDisconnectEvent event, Emitter out);

    std::shared_ptr<MediaSettingsBloc> m_mediaSettings;
};
