#include "blocs/room/media_settings_bloc.h"

MediaSettingsBloc::MediaSettingsBloc()
    : Bloc(QStringLiteral("MediaSettingsBloc"), MediaSettingsState{})
{
    // The preferences are not read yet; the event is accepted.
    on<LoadMediaSettingsEvent>([](LoadMediaSettingsEvent, Emitter) {});
}
