#pragma once

#include "lan/lan_connection_state.h"
#include "lan/lan_peer.h"
#include "platform/bloc.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NetbirdCliService;

// The virtual LAN of one match (one per process), as the screens see it.
struct LanSessionState {
    LanConnectionState status = LanConnectionState::disconnected;
    std::optional<QString> ip;
    QList<LanPeer> peers;
    std::optional<QString> error;
    std::optional<QString> matchId;
    std::optional<QString> statusMessage;

    // A field not given, or given as none, keeps its value: only the disconnect clears them.
    LanSessionState copyWith(LanConnectionState nextStatus, std::optional<QString> nextIp = std::nullopt,
                             std::optional<QList<LanPeer>> nextPeers = std::nullopt,
                             std::optional<QString> nextError = std::nullopt,
                             std::optional<QString> nextMatchId = std::nullopt,
                             std::optional<QString> nextStatusMessage = std::nullopt) const;

    // What the side bar shows its LAN indicator for: connected or busy.
    bool isLanActive() const
    {
        return status != LanConnectionState::disconnected && status != LanConnectionState::error;
    }

    bool operator==(const LanSessionState &) const = default;
};

// Starts the LAN for a match; an empty setup key is fetched from the backend first.
struct LanSessionConnectEvent {
    LanConnectParams params;
};

// Stops the LAN.
struct LanSessionDisconnectEvent {};

// The service's fields at one of its publications (made by the holder itself).
struct LanSessionServiceUpdateEvent {
    LanConnectionState status = LanConnectionState::disconnected;
    std::optional<QString> ip;
    QList<LanPeer> peers;
    std::optional<QString> error;
    std::optional<QString> statusMessage;
};

class LanSessionBloc final : public Bloc<LanSessionState>
{
public:
    using ServiceSource = std::function<std::shared_ptr<NetbirdCliService>()>;
    using KeyFetcher = std::function<QCoro::Task<std::optional<QString>>(QString matchId)>;

    // The service is made at the first connect (the default: the process-wide one), so that a
    // signed-in frame that never opens a LAN makes none; the key comes from the match service.
    explicit LanSessionBloc(ServiceSource service = {}, KeyFetcher fetchKey = {}, LanSessionState initial = {});
    ~LanSessionBloc() override;

    // Made at the first call.
    NetbirdCliService &service();
    bool hasService() const { return m_service != nullptr; }

private:
    QCoro::Task<> onConnect(LanSessionConnectEvent event, Emitter out);
    QCoro::Task<> onDisconnect(LanSessionDisconnectEvent event, Emitter out);
    void onServiceUpdate(LanSessionServiceUpdateEvent event, Emitter out);
    void updateFromService(std::optional<LanConnectionState> status, std::optional<QList<LanPeer>> peers,
                           std::optional<std::optional<QString>> statusMessage);

    ServiceSource m_source;
    KeyFetcher m_fetchKey;
    std::shared_ptr<NetbirdCliService> m_service;
};
