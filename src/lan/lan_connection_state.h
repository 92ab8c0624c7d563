#pragma once

// The states of the virtual-LAN connection.
enum class LanConnectionState {
    disconnected,
    initializing,
    extractingBinary,
    startingDaemon,
    waitingForNetwork,
    authenticating,
    connecting,
    connected,
    disconnecting,
    error,
};

// Any state but disconnected, connected and error.
inline bool isLanBusy(LanConnectionState state)
{
    return state != LanConnectionState::disconnected && state != LanConnectionState::connected
        && state != LanConnectionState::error;
}
