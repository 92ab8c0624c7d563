#include "blocs/session/session_lifecycle.h"
#include "platform/alive_check.h"

#include "blocs/chat/messages_bloc.h"
#include "blocs/chat/user_chats_bloc.h"
#include "blocs/friends/friendships_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/lan/lan_session_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/service_locator.h"
#include "realtime/listener_work.h"
#include "repositories/repository_hub.h"
#include "services/service_error.h"
#include "services/sockets_service.h"
#include "services/user_service.h"

#include <QJsonObject>

namespace {

QString prefix()
{
    return QStringLiteral("SessionLifecycle: ");
}

// The status of a failed request's reply, 0 when none came.
int replyStatus(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &http) {
        return http.statusCode();
    } catch (const ServiceFailure &failure) {
        if (const HttpError *http = failure.httpCause())
            return http->statusCode();
    } catch (...) {
    }
    return 0;
}

} // namespace

SessionParts SessionParts::fromLocator()
{
    SessionParts parts;
    parts.userChats = serviceLocator().findShared<UserChatsBloc>();
    parts.userProfile = serviceLocator().findShared<UserProfileBloc>();
    parts.messages = serviceLocator().findShared<MessagesBloc>();
    parts.matches = serviceLocator().findShared<MatchesBloc>();
    parts.mediaSettings = [] { return serviceLocator().madeShared<MediaSettingsBloc>(); };
    parts.playerGames = serviceLocator().findShared<PlayerGamesBloc>();
    parts.notifications = serviceLocator().findShared<NotificationsBloc>();
    parts.friendships = serviceLocator().findShared<FriendshipsBloc>();
    parts.lanSession = serviceLocator().findShared<LanSessionBloc>();
    parts.invitees = serviceLocator().findShared<InviteesCubit>();
    parts.liveKit = serviceLocator().findShared<LiveKitBloc>();
    parts.sockets = serviceLocator().findShared<SocketsService>();
    parts.storage = serviceLocator().findShared<SecureStorage>();
    return parts;
}

SessionLifecycle::SessionLifecycle(SessionParts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    if (!m_parts.clearStore)
        m_parts.clearStore = [] { return RepositoryHub::instance().clearAll(); };
    if (!m_parts.fetchProfile)
        m_parts.fetchProfile = []() -> QCoro::Task<UserProfile> {
            const UserService service;
            co_return co_await service.getUserInfo();
        };
    if (m_parts.userProfile)
        connect(m_parts.userProfile.get(), &BlocBase::stateChanged, this, &SessionLifecycle::feedUsername);
    // A start empties the commands given before it: the name goes again once it has started.
    if (m_parts.sockets)
        m_parts.sockets->on(QStringLiteral("service_started"), this, [this](const SocketData &) {
            m_fedUsername.clear();
            feedUsername();
        });
}

SessionLifecycle::~SessionLifecycle() = default;

void SessionLifecycle::feedUsername()
{
    if (!m_parts.userProfile || !m_parts.sockets)
        return;
    const UserProfileState &state = m_parts.userProfile->state();
    if (!state.loaded) {
        m_fedUsername.clear();
        return;
    }
    if (state.username.isEmpty() || state.username == m_fedUsername)
        return;
    m_fedUsername = state.username;
    m_parts.sockets->invoke(QStringLiteral("user:update_username"),
                            QJsonObject{{QStringLiteral("username"), state.username}});
}

QCoro::Task<std::optional<UserProfile>> SessionLifecycle::loadSessionData(SessionLoadHooks hooks)
{
    const auto shown = [&hooks] { return !hooks.isShown || hooks.isShown(); };
    if (!shown())
        co_return std::nullopt;
    const AliveCheck alive(this);
    const quint64 period = m_period;
    std::exception_ptr failure;
    try {
        const UserProfile profile = co_await m_parts.fetchProfile();
        // Signed out meanwhile: this profile belongs to nobody now.
        if (!alive || m_period != period || !shown())
            co_return std::nullopt;
        m_parts.userProfile->add(UserProfileSetEvent{profile});
        m_parts.notifications->add(NotificationsWatchEvent{});
        m_parts.userChats->add(UserChatsWatchEvent{});
        if (m_parts.notifications->state().status == BlocStatus::initial)
            m_parts.notifications->add(NotificationsLoadEvent{true});
        if (m_parts.userChats->state().status == BlocStatus::initial)
            m_parts.userChats->add(UserChatsLoadMoreEvent{true});
        if (m_parts.playerGames->state().platforms.isEmpty())
            m_parts.playerGames->add(LoadPlayerGames{});
        co_return profile;
    } catch (...) {
        failure = std::current_exception();
    }

    appLog().debug(QStringLiteral("Load error: ") + describeException(failure));
    if (!alive || !shown())
        co_return std::nullopt;
    const int status = replyStatus(failure);
    if (status == 401 || status == 403) {
        try {
            co_await logout();
        } catch (...) {
            // logout logged it; the load's own failure is what the page hears of.
        }
        if (shown() && hooks.goToLogin)
            hooks.goToLogin();
    } else {
        m_parts.userProfile->add(UserProfileLoadFailedEvent{});
        if (hooks.showNetworkError)
            hooks.showNetworkError();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> SessionLifecycle::logout()
{
    ++m_period;
    // Kept here: the steps below run on even if the lifecycle goes meanwhile.
    const std::shared_ptr<SecureStorage> storage = m_parts.storage;
    const std::function<QCoro::Task<>()> clearStore = m_parts.clearStore;
    std::exception_ptr failure;
    const auto step = [&failure](const char *what, const std::function<void()> &run) {
        try {
            run();
        } catch (...) {
            logFailure(prefix() + QStringLiteral("sign-out step failed: ") + QLatin1String(what) + QStringLiteral(": "),
                       std::current_exception());
            if (!failure)
                failure = std::current_exception();
        }
    };
    // Handled by each holder in its own time.
    step("resetting the state holders", [this] {
        if (m_parts.userChats)
            m_parts.userChats->add(UserChatsResetEvent{});
        if (m_parts.friendships)
            m_parts.friendships->add(FriendshipsResetEvent{});
        if (m_parts.lanSession)
            m_parts.lanSession->add(LanSessionDisconnectEvent{});
        if (m_parts.liveKit)
            m_parts.liveKit->add(LiveKitDisconnectEvent{});
        if (m_parts.matches)
            m_parts.matches->add(ResetMatches{});
        if (const auto media = m_parts.mediaSettings ? m_parts.mediaSettings() : nullptr)
            media->add(LoadMediaSettingsEvent{});
        if (m_parts.messages)
            m_parts.messages->add(MessagesResetEvent{});
        if (m_parts.notifications)
            m_parts.notifications->add(NotificationsResetEvent{});
        if (m_parts.playerGames)
            m_parts.playerGames->add(ResetPlayerGames{});
        if (m_parts.userProfile)
            m_parts.userProfile->add(UserProfileResetEvent{});
        if (m_parts.invitees)
            m_parts.invitees->clear();
    });
    // The connection goes first, and the listener work under way with it, so no event of the
    // old account is stored after the wipe. stop() itself, not the "stop" command, which
    // waits in the buffer while the service is not ready.
    if (const std::shared_ptr<SocketsService> sockets = m_parts.sockets)
        co_await stopAndWaitForListeners(*sockets);

    try {
        co_await clearStore();
    } catch (...) {
        logFailure(prefix() + QStringLiteral("emptying the store failed: "), std::current_exception());
        if (!failure)
            failure = std::current_exception();
    }
    // The credentials go whatever happened above: a failed wipe must not leave the user signed in.
    try {
        if (!storage)
            throw SecureStorageError("SessionLifecycle: no secure storage");
        co_await storage->deleteAll();
    } catch (...) {
        logFailure(prefix() + QStringLiteral("deleting the credentials failed: "), std::current_exception());
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> logout()
{
    const std::shared_ptr<SessionLifecycle> session = serviceLocator().getShared<SessionLifecycle>();
    co_await session->logout();
}
