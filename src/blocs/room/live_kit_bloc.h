#pragma once

#include "blocs/room/participant_tracks.h"
#include "platform/bloc.h"
#include "room/room_client.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MediaSettingsBloc;
class PreferencesStore;

enum class LiveKitStatus { initial, disconnected, connecting, connected, error };

// "LiveKitStatus." and the value's name.
QString liveKitStatusText(LiveKitStatus status);

// The fields a copyWith sets; a field not given (none) keeps its value.
struct LiveKitStateChange {
    std::shared_ptr<RoomClient> room;
    std::shared_ptr<RoomEventListener> listener;
    std::optional<QList<ParticipantTrack>> participantTracks;
    std::shared_ptr<LocalTrack> localAudioTrack;
    std::shared_ptr<LocalTrack> localVideoTrack;
    std::optional<LiveKitStatus> status;
};

// The live room of one match (one per process).
struct LiveKitState {
    std::shared_ptr<RoomClient> room;
    std::shared_ptr<RoomEventListener> listener;
    // The tiles in display order.
    QList<ParticipantTrack> participantTracks;
    std::shared_ptr<LocalTrack> localAudioTrack;
    std::shared_ptr<LocalTrack> localVideoTrack;
    LiveKitStatus status = LiveKitStatus::initial;

    LiveKitState copyWith(LiveKitStateChange change) const;

    // What the side bar shows its room controls for.
    bool isRoomActive() const { return status == LiveKitStatus::connected && room != nullptr; }

    bool operator==(const LiveKitState &) const = default;
};

// What the live-room card hands over for joining.
struct LiveRoomJoinOptions {
    QString serverUrl;
    QString token;
};

struct LiveKitConnectEvent {
    LiveRoomJoinOptions options;
};
// Rebuilds and re-orders the tiles.
struct LiveKitSortParticipantsEvent {};
// Leaves the room.
struct LiveKitDisconnectEvent {};

// Every event type runs drop-while-busy: a second join, sort or leave while one of its type
// runs is dropped. A leave wins over a join under way: each join has a generation, and a join
// that a leave superseded stops its tracks, leaves or frees its room and emits nothing.
class LiveKitBloc final : public Bloc<LiveKitState>
{
public:
    using MediaSettingsSource = std::function<std::shared_ptr<MediaSettingsBloc>()>;
    using RoomClientsSource = std::function<std::unique_ptr<RoomClientFactory>()>;

    // The media settings and the room client factory are heavy (the first enumerates devices,
    // the second is the room's late module): each is made at its first use, not with this
    // holder, which the signed-in frame makes to show the side bar's room controls.
    // preferences none: the user's preferences file.
    explicit LiveKitBloc(MediaSettingsSource mediaSettings, RoomClientsSource roomClients = {},
                         std::shared_ptr<PreferencesStore> preferences = {});
    explicit LiveKitBloc(std::shared_ptr<MediaSettingsBloc> mediaSettings);
    // Leaves the room it holds: the room is one per process, and a holder that goes (its
    // session ended) must not leave it playing for nobody.
    ~LiveKitBloc() override;

    // Made at the first call.
    std::shared_ptr<MediaSettingsBloc> mediaSettings();
    // Made at the first call, from the room's late module or a test build's stand-in (see
    // roomsources); null when there is none.
    RoomClientFactory *roomClients();

private:
    QCoro::Task<> onConnect(LiveKitConnectEvent event, Emitter out);
    void onSortParticipants(LiveKitSortParticipantsEvent event, Emitter out);
    QCoro::Task<> onDisconnect(LiveKitDisconnectEvent event, Emitter out);

    void listenRoomEvents(RoomEventListener &listener, const std::shared_ptr<RoomClient> &room);
    void onRoomEvent(const RoomEvent &event, const std::weak_ptr<RoomClient> &room);
    void onE2eeState(const RoomEvent &event);
    PreferencesStore &preferences();

    MediaSettingsSource m_mediaSettingsSource;
    std::shared_ptr<MediaSettingsBloc> m_mediaSettings;
    RoomClientsSource m_roomClientsSource;
    std::unique_ptr<RoomClientFactory> m_roomClients;
    bool m_roomClientsTried = false;
    std::shared_ptr<PreferencesStore> m_preferences;
    // Raised by every join and every leave; a join whose number is no longer current was
    // superseded.
    quint64 m_generation = 0;
};
