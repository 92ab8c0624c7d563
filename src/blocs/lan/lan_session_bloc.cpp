#include "blocs/lan/lan_session_bloc.h"

LanSessionBloc::LanSessionBloc()
    : Bloc(QStringLiteral("LanSessionBloc"), LanSessionState{})
{
    on<LanSessionDisconnectEvent>([](LanSessionDisconnectEvent, Emitter out) { out(LanSessionState{}); });
}
