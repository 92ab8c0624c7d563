/*
 * Runs the virtual LAN of a match through a shared service and mirrors that service into the
 * bloc's state. Connect obtains a setup key, publishes the initializing status and starts the
 * service; from then on the service's signals are turned into update events that refresh the
 * state. Disconnect stops the service and publishes an empty state. The service is created on
 * first use and then kept, so a later connect reuses it and its signal connections.
 */
#include "blocs/lan/lan_session_bloc.h"

#include "i18n/language_settings.h"
#include "lan/netbird_cli_service.h"
#include "platform/alive_check.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "services/match_service.h"

namespace {

QCoro::Task<std::optional<QString>> keyFromBackend(QString matchId)
{
    // Lives in the coroutine's frame, so it outlasts the request awaited below.
    const MatchService matches;
    co_return co_await matches.getNetbirdKey(std::move(matchId));
}

// The service outlives the holder: it is kept here until its disconnect is through.
QCoro::Task<> disconnectService(std::shared_ptr<NetbirdCliService> service)
{
    co_await service->disconnect();
}

std::shared_ptr<NetbirdCliService> registeredService()
{
    // A registered service takes precedence over the process-wide instance.
    if (serviceLocator().isRegistered<NetbirdCliService>())
        return serviceLocator().getShared<NetbirdCliService>();
    return NetbirdCliService::instance();
}

} // namespace

// Since none means keep, an error text survives a later status change: going from error to
// initializing with no error given still carries the old text.
LanSessionState LanSessionState::copyWith(LanConnectionState nextStatus, std::optional<QString> nextIp,
                                          std::optional<QList<LanPeer>> nextPeers, std::optional<QString> nextError,
                                          std::optional<QString> nextMatchId,
                                          std::optional<QString> nextStatusMessage) const
{
    LanSessionState next = *this;
    next.status = nextStatus;
    if (nextIp)
        next.ip = std::move(nextIp);
    if (nextPeers)
        next.peers = std::move(*nextPeers);
    if (nextError)
        next.error = std::move(nextError);
    if (nextMatchId)
        next.matchId = std::move(nextMatchId);
    if (nextStatusMessage)
        next.statusMessage = std::move(nextStatusMessage);
    return next;
}

LanSessionBloc::LanSessionBloc(ServiceSource service, KeyFetcher fetchKey, LanSessionState initial)
    : Bloc(QStringLiteral("LanSessionBloc"), std::move(initial))
    , m_source(service ? std::move(service) : ServiceSource(registeredService))
    , m_fetchKey(fetchKey ? std::move(fetchKey) : KeyFetcher(keyFromBackend))
{
    on<LanSessionConnectEvent>(&LanSessionBloc::onConnect);
    on<LanSessionDisconnectEvent>(&LanSessionBloc::onDisconnect);
    on<LanSessionServiceUpdateEvent>(&LanSessionBloc::onServiceUpdate);
}

LanSessionBloc::~LanSessionBloc()
{
    if (!m_service)
        return;
    // The signals are cut first, because the disconnect spawned below may still publish changes
    // after this object is gone.
    QObject::disconnect(m_service.get(), nullptr, this, nullptr);
    // The LAN is one per process: the holder that used it stops it when it goes (its
    // session ended), as its disconnect event would.
    spawn(disconnectService(m_service), QStringLiteral("LanSessionBloc"));
}

NetbirdCliService &LanSessionBloc::service()
{
    if (m_service)
        return *m_service;
    // Stored before the signals are connected, since updateFromService reads m_service. The early
    // return above keeps a second call from connecting them twice.
    m_service = m_source();
    NetbirdCliService *service = m_service.get();
    connect(service, &NetbirdCliService::stateChanged, this,
            [this](LanConnectionState state) { updateFromService(state, std::nullopt, std::nullopt); });
    connect(service, &NetbirdCliService::peersChanged, this,
            [this](const QList<LanPeer> &peers) { updateFromService(std::nullopt, peers, std::nullopt); });
    connect(service, &NetbirdCliService::statusMessageChanged, this,
            [this](const std::optional<QString> &message) { updateFromService(std::nullopt, std::nullopt, message); });
    return *service;
}

// An outer none means that field was not the one published, so it is read from the service. For
// the message the inner optional matters too: an outer value holding none is a published "no
// message", and value_or passes it on as it is.
void LanSessionBloc::updateFromService(std::optional<LanConnectionState> status, std::optional<QList<LanPeer>> peers,
                                       std::optional<std::optional<QString>> statusMessage)
{
    // The published field, and the service's others as they are at this moment.
    const NetbirdCliService &service = *m_service;
    add(LanSessionServiceUpdateEvent{status.value_or(service.state()), service.localIp(),
                                     peers.value_or(service.peers()), service.error(),
                                     statusMessage.value_or(service.statusMessage())});
}

QCoro::Task<> LanSessionBloc::onConnect(LanSessionConnectEvent event, Emitter out)
{
    const AliveCheck alive(this);
    QString key = event.params.setupKey;
    if (key.isEmpty()) {
        // The local copy keeps the function and what it captured alive through the await, even if
        // the bloc is destroyed meanwhile.
        const KeyFetcher fetch = m_fetchKey;
        const std::optional<QString> fetched = co_await fetch(event.params.matchId);
        // Once the bloc is gone, neither out nor any member may be used.
        if (!alive)
            co_return;
        if (!fetched || fetched->isEmpty()) {
            const QString failed = LanguageSettings::instance().currentTexts().lan().errors().getKeyFailed();
            out(state().copyWith(LanConnectionState::error, std::nullopt, std::nullopt, failed));
            co_return;
        }
        key = *fetched;
    }
    // Published before the service is touched, so the state already names the match when the first
    // signal arrives.
    out(state().copyWith(LanConnectionState::initializing, std::nullopt, std::nullopt, std::nullopt,
                         event.params.matchId));
    // Progress, success and failure arrive through the service's signals.
    NetbirdCliService &lan = service();
    // Holds the service until its connect returns, even if the bloc drops its own pointer. Nothing
    // after that await uses the bloc, so no alive check follows.
    const std::shared_ptr<NetbirdCliService> keep = m_service;
    const LanConnectParams params{event.params.matchId, key};
    const bool joined = co_await lan.connect(params);
    Q_UNUSED(joined)
}

QCoro::Task<> LanSessionBloc::onDisconnect(LanSessionDisconnectEvent, Emitter out)
{
    // Nothing to stop when no LAN was ever started (sign-out makes no service).
    if (m_service) {
        const AliveCheck alive(this);
        const std::shared_ptr<NetbirdCliService> keep = m_service;
        co_await keep->disconnect();
        if (!alive)
            co_return;
    }
    // Published after the service has stopped. A fresh state is needed here because copyWith
    // cannot clear a field.
    out(LanSessionState{});
}

void LanSessionBloc::onServiceUpdate(LanSessionServiceUpdateEvent event, Emitter out)
{
    // The service's update carries no match id, so none is passed and the id set at connect stays.
    out(state().copyWith(event.status, event.ip, event.peers, event.error, std::nullopt, event.statusMessage));
}
