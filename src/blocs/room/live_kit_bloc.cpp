#include "blocs/room/live_kit_bloc.h"

#include "blocs/room/media_settings_bloc.h"

LiveKitBloc::LiveKitBloc(std::shared_ptr<MediaSettingsBloc> mediaSettings)
    : Bloc(QStringLiteral("LiveKitBloc"), LiveKitState{})
    , m_mediaSettings(std::move(mediaSettings))
{
    on<LiveKitDisconnectEvent>(&LiveKitBloc::onDisconnect, EventMode::droppable);
}

void LiveKitBloc::onDisconnect(LiveKitDisconnectEvent, Emitter out)
{
    out(LiveKitState{nullptr, LiveKitStatus::disconnected});
}
