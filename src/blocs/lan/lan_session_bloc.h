#pragma once

#include "lan/lan_connection_state.h"
#include "platform/bloc.h"

#include <QString>

// The virtual LAN of one match (one per process).
struct LanSessionState {
    LanConnectionState status = LanConnectionState::disconnected;
    QString matchId; // empty when none

    // What the side bar shows its LAN indicator for.
    bool isLanActive() const
    {
        return status != LanConnectionState::disconnected && status != LanConnectionState::error;
    }

    bool operator==(const LanSessionState &) const = default;
};

// Stops the LAN.
struct LanSessionDisconnectEvent {};

class LanSessionBloc final : public Bloc<LanSessionState>
{
public:
    LanSessionBloc();
};
