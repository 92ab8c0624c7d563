#pragma once

#include "platform/bloc.h"
#include "room/room_client.h"

#include <functional>
#include <memory>

class MediaSettingsBloc;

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
    using MediaSettingsSource = std::function<std::shared_ptr<MediaSettingsBloc>()>;
    using RoomClientsSource = std::function<std::unique_ptr<RoomClientFactory>()>;

    // The media settings and the room client factory are heavy (the first enumerates devices,
    // the second is the room's late module): each is made at its first use, not with this
    // holder, which the signed-in frame makes to show the side bar's room controls.
    explicit LiveKitBloc(MediaSettingsSource mediaSettings, RoomClientsSource roomClients = {});
    explicit LiveKitBloc(std::shared_ptr<MediaSettingsBloc> mediaSettings);

    // Made at the first call.
    std::shared_ptr<MediaSettingsBloc> mediaSettings();
    // Made at the first call, from the room's late module by default; null when it has none.
    RoomClientFactory *roomClients();

private:
    void onDisconnect(LiveKitDisconnectEvent event, Emitter out);

    MediaSettingsSource m_mediaSettingsSource;
    std::shared_ptr<MediaSettingsBloc> m_mediaSettings;
    RoomClientsSource m_roomClientsSource;
    std::unique_ptr<RoomClientFactory> m_roomClients;
    bool m_roomClientsTried = false;
};
