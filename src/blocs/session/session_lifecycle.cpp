#include "blocs/session/session_lifecycle.h"
#include "platform/alive_check.h"

#include "blocs/chat/user_chats_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/service_locator.h"
#include "realtime/listener_work.h"
#include "repositories/repository_hub.h"
#include "services/service_error.h"
#include "services/sockets_service.h"
#include "services/user_service.h"

#include <QJsonObject>

#include <qcoro/qcorotimer.h>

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
    if (!m_parts.startServices)
        m_parts.startServices = &startServicesWithStoredToken;
    // A start empties the commands given before it: the name goes again once it has started.
    if (m_parts.sockets)
        m_parts.sockets->on(QStringLiteral("service_started"), this, [this](const SocketData &) {
            m_fedUsername.clear();
            feedUsername();
        });
}

SessionLifecycle::~SessionLifecycle()
{
    end();
}

void SessionLifecycle::begin(QString userId)
{
    end();
    m_session = std::make_unique<Session>(std::move(userId), m_parts.storage, m_parts.holders);
    if (m_parts.locator)
        m_parts.locator->setScope(m_session->holders());
    if (const std::shared_ptr<UserProfileBloc> profile = m_session->holder<UserProfileBloc>())
        connect(profile.get(), &BlocBase::stateChanged, this, &SessionLifecycle::feedUsername);
}

void SessionLifecycle::end()
{
    // The holders go with the session; a screen still showing one keeps it until it goes too.
    // A load that began before belongs to nobody now.
    ++m_period;
    m_session.reset();
    m_fedUsername.clear();
}

QCoro::Task<> SessionLifecycle::signIn(SignedInUser user, std::chrono::milliseconds pause)
{
    const AliveCheck alive(this);
    const std::shared_ptr<SecureStorage> storage = m_parts.storage;
    if (!storage)
        throw SecureStorageError("SessionLifecycle: no secure storage");
    const QString userId = user.userId;
    co_await storeSignedInUser(storage, std::move(user));
    if (!alive)
        co_return;
    begin(userId);
    if (pause > std::chrono::milliseconds(0))
        co_await QCoro::sleepFor(pause);
    if (!alive)
        co_return;
    const ServicesStarter start = m_parts.startServices;
    co_await start();
}

QCoro::Task<> SessionLifecycle::resume()
{
    const AliveCheck alive(this);
    const std::shared_ptr<SecureStorage> storage = m_parts.storage;
    std::optional<QString> userId;
    try {
        if (storage)
            userId = co_await storage->read(QString::fromLatin1(securekeys::userId));
    } catch (...) {
        logFailure(prefix() + QStringLiteral("cannot read the stored user: "), std::current_exception(),
                   AppLogger::Level::warning);
    }
    if (alive)
        begin(userId.value_or(QString()));
}

void SessionLifecycle::feedUsername()
{
    const std::shared_ptr<UserProfileBloc> profile = m_session ? m_session->madeHolder<UserProfileBloc>() : nullptr;
    if (!profile || !m_parts.sockets)
        return;
    const UserProfileState &state = profile->state();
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
        if (!m_session)
            throw std::runtime_error("SessionLifecycle: nobody is signed in");
        const UserProfile profile = co_await m_parts.fetchProfile();
        // Signed out meanwhile: this profile belongs to nobody now.
        if (!alive || m_period != period || !m_session || !shown())
            co_return std::nullopt;
        Session &session = *m_session;
        session.holder<UserProfileBloc>()->add(UserProfileSetEvent{profile});
        const std::shared_ptr<NotificationsBloc> notifications = session.holder<NotificationsBloc>();
        const std::shared_ptr<UserChatsBloc> userChats = session.holder<UserChatsBloc>();
        const std::shared_ptr<PlayerGamesBloc> playerGames = session.holder<PlayerGamesBloc>();
        notifications->add(NotificationsWatchEvent{});
        userChats->add(UserChatsWatchEvent{});
        if (notifications->state().status == BlocStatus::initial)
            notifications->add(NotificationsLoadEvent{true});
        if (userChats->state().status == BlocStatus::initial)
            userChats->add(UserChatsLoadMoreEvent{true});
        if (playerGames->state().platforms.isEmpty())
            playerGames->add(LoadPlayerGames{});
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
        if (m_session && m_period == period)
            if (const std::shared_ptr<UserProfileBloc> profile = m_session->holder<UserProfileBloc>())
                profile->add(UserProfileLoadFailedEvent{});
        if (hooks.showNetworkError)
            hooks.showNetworkError();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> SessionLifecycle::logout()
{
    // Kept here: the steps below run on even if the lifecycle goes meanwhile.
    const std::shared_ptr<SecureStorage> storage = m_parts.storage;
    const std::function<QCoro::Task<>()> clearStore = m_parts.clearStore;
    std::exception_ptr failure;
    // The holders go with the session: the room and the LAN leave as their holders go.
    end();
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
