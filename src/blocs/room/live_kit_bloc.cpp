#include "blocs/room/live_kit_bloc.h"

#include "blocs/room/media_settings_bloc.h"
#include "room/room_media_module.h"

LiveKitBloc::LiveKitBloc(MediaSettingsSource mediaSettings, RoomClientsSource roomClients)
    : Bloc(QStringLiteral("LiveKitBloc"), LiveKitState{})
    , m_mediaSettingsSource(std::move(mediaSettings))
    , m_roomClientsSource(std::move(roomClients))
{
    if (!m_roomClientsSource)
        m_roomClientsSource = [] { return roommedia::makeRoomClientFactory(nullptr); };
    on<LiveKitDisconnectEvent>(&LiveKitBloc::onDisconnect, EventMode::droppable);
}

LiveKitBloc::LiveKitBloc(std::shared_ptr<MediaSettingsBloc> mediaSettings)
    : LiveKitBloc([mediaSettings] { return mediaSettings; })
{
}

std::shared_ptr<MediaSettingsBloc> LiveKitBloc::mediaSettings()
{
    if (!m_mediaSettings && m_mediaSettingsSource)
        m_mediaSettings = m_mediaSettingsSource();
    return m_mediaSettings;
}

RoomClientFactory *LiveKitBloc::roomClients()
{
    if (!m_roomClientsTried) {
        m_roomClientsTried = true;
        m_roomClients = m_roomClientsSource();
    }
    return m_roomClients.get();
}

void LiveKitBloc::onDisconnect(LiveKitDisconnectEvent, Emitter out)
{
    out(LiveKitState{nullptr, LiveKitStatus::disconnected});
}
