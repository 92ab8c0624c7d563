#include "app/composition_root.h"
#include "app/app_tray.h"

#include "blocs/chat/messages_bloc.h"
#include "app/desktop_notifications_service.h"
#include "blocs/chat/user_chats_bloc.h"
#include "blocs/friends/friendships_bloc.h"
#include "blocs/games/matches_by_game_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/lan/lan_session_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/match_duration_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "blocs/session/session_lifecycle.h"
#include "lan/netbird_cli_service.h"
#include "platform/app_log.h"
#include "platform/cached_secure_storage.h"
#include "platform/error_reporter.h"
#include "platform/freedesktop_notifications.h"
#include "platform/keychain_secure_storage.h"
#include "platform/network_image_cache.h"
#include "platform/settings_preferences_store.h"
#include "platform/service_locator.h"
#include "realtime/open_match_page.h"
#include "realtime/realtime_registrars.h"
#include "router/app_router.h"
#include "screens/matches/match_page_leaver.h"
#include "services/sockets_service.h"

#include <QStackedWidget>

namespace {

template<typename T>
void registerLazy(ServiceLocator &locator)
{
    locator.registerLazySingleton<T>([] { return std::make_shared<T>(); });
}

} // namespace

// They go with the session at sign-out.
void registerSessionHolders(const std::shared_ptr<ServiceLocator> &holders)
{
    ServiceLocator &session = *holders;
    registerLazy<UserProfileBloc>(session);
    registerLazy<MessagesBloc>(session);
    registerLazy<PlayerGamesBloc>(session);
    registerLazy<UserChatsBloc>(session);
    registerLazy<NotificationsBloc>(session);
    registerLazy<MatchesBloc>(session);
    registerLazy<FriendshipsBloc>(session);
    session.registerLazySingleton<MediaSettingsBloc>([] {
        return std::make_shared<MediaSettingsBloc>(MediaSettingsBloc::DevicesSource{},
                                                   serviceLocator().getShared<PreferencesStore>());
    });
    // The room asks for the media settings of its own session, if that still lives.
    const std::weak_ptr<ServiceLocator> own = holders;
    session.registerLazySingleton<LiveKitBloc>([own] {
        return std::make_shared<LiveKitBloc>(
            [own]() -> std::shared_ptr<MediaSettingsBloc> {
                const std::shared_ptr<ServiceLocator> locator = own.lock();
                return locator ? locator->findShared<MediaSettingsBloc>() : nullptr;
            },
            LiveKitBloc::RoomClientsSource{}, serviceLocator().getShared<PreferencesStore>());
    });
    registerLazy<LanSessionBloc>(session);
    session.registerLazySingleton<InviteesCubit>([] { return std::make_shared<InviteesCubit>(InviteesState{}); });
}

void registerBlocs()
{
    ServiceLocator &locator = serviceLocator();
    // Kept across sign-outs: the last game's matches stay until another game is asked for.
    registerLazy<MatchesByGameBloc>(locator);
    // The media choices' one preferences file, read by the media settings and by a join.
    if (!locator.isRegistered<PreferencesStore>())
        locator.registerLazySingleton<PreferencesStore>([] { return std::make_shared<SettingsPreferencesStore>(); });
    // The signed-in periods; the locator reaches the current session's holders.
    locator.registerLazySingleton<SessionLifecycle>([] {
        SessionParts parts;
        parts.sockets = serviceLocator().findShared<SocketsService>();
        parts.storage = serviceLocator().findShared<SecureStorage>();
        parts.holders = &registerSessionHolders;
        parts.locator = &serviceLocator();
        return std::make_shared<SessionLifecycle>(std::move(parts));
    });
}

void registerCubits()
{
    serviceLocator().registerSingleton(std::make_shared<MatchDurationCubit>(MatchDurationState{30}));
}

void registerServices()
{
    ServiceLocator &locator = serviceLocator();
    // The keyring behind the token; every service below reads it.
    if (!locator.isRegistered<SecureStorage>())
        locator.registerSingleton<SecureStorage>(
            std::make_shared<CachedSecureStorage>(std::make_shared<KeychainSecureStorage>()));
    if (!locator.isRegistered<SocketsService>()) {
        appLog().debug(QStringLiteral("Registering SocketsService singleton..."));
        auto sockets = std::make_shared<SocketsService>(secureStorage());
        installRealtimeRegistrars(*sockets);
        locator.registerSingleton(std::move(sockets));
    }
    // Created on first use: no D-Bus connection or cache folder before the first page paints.
    if (!locator.isRegistered<NetworkImageCache>())
        locator.registerLazySingleton<NetworkImageCache>([] { return std::make_shared<NetworkImageCache>(); });
    if (!locator.isRegistered<LocalNotificationsService>()) {
        locator.registerLazySingleton<LocalNotificationsService>([]() -> std::shared_ptr<LocalNotificationsService> {
            DesktopNotificationsService::Options options;
            // Who is signed in is the session's to say.
            options.signedInUser = []() -> std::optional<QString> {
                const std::shared_ptr<SessionLifecycle> sessions = serviceLocator().findShared<SessionLifecycle>();
                const Session *session = sessions ? sessions->session() : nullptr;
                if (!session || session->userId().isEmpty())
                    return std::nullopt;
                return session->userId();
            };
            options.pictures
                = DesktopNotificationsService::picturesFrom(serviceLocator().getShared<NetworkImageCache>());
            auto notifications = std::make_shared<DesktopNotificationsService>(
                std::make_shared<FreedesktopNotifications>(), std::move(options));
            // A tap opens its page through the process-wide router, and the window comes forward
            // (hidden in the tray or minimised too): the desktop's server does not raise it.
            notifications->setNavigator([](const NotificationRoute &route) {
                Router &router = appRouter();
                QVariant extra;
                if (route.chatUser)
                    extra = QVariant::fromValue(*route.chatUser);
                if (route.push)
                    router.push(route.location, extra);
                else
                    router.go(route.location, extra);
                AppTray::showWindow(router.outlet()->window());
            });
            return notifications;
        });
    }
    // The match page as the realtime listeners see it: the match the holder watches for it.
    if (!locator.isRegistered<OpenMatchPage>()) {
        locator.registerLazySingleton<OpenMatchPage>([]() -> std::shared_ptr<OpenMatchPage> {
            auto selectedId = []() -> std::optional<QString> {
                if (!serviceLocator().isRegistered<MatchesBloc>())
                    return std::nullopt;
                const std::optional<MatchWithGame> &selected
                    = serviceLocator().getShared<MatchesBloc>()->state().selectedMatch;
                return selected ? std::optional<QString>(selected->match.id) : std::nullopt;
            };
            return std::make_shared<MatchPageLeaver>(std::move(selectedId), appRouter());
        });
    }
    // The process-wide VPN client service, made at the first LAN start: its daemon client loads
    // gRPC only at its first call.
    if (!locator.isRegistered<NetbirdCliService>()) {
        appLog().debug(QStringLiteral("Registering NetbirdCliService singleton..."));
        locator.registerLazySingleton<NetbirdCliService>([] { return NetbirdCliService::instance(); });
    }
}

void releaseRegistrations()
{
    serviceLocator().reset();
    setErrorReporter(nullptr);
}
