#include "app/composition_root.h"

#include "blocs/chat/messages_bloc.h"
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
#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/keychain_secure_storage.h"
#include "platform/service_locator.h"
#include "realtime/realtime_registrars.h"
#include "services/sockets_service.h"

namespace {

template<typename T>
void registerLazy()
{
    serviceLocator().registerLazySingleton<T>([] { return std::make_shared<T>(); });
}

} // namespace

void registerBlocs()
{
    ServiceLocator &locator = serviceLocator();
    registerLazy<UserProfileBloc>();
    registerLazy<MessagesBloc>();
    registerLazy<PlayerGamesBloc>();
    registerLazy<UserChatsBloc>();
    registerLazy<NotificationsBloc>();
    registerLazy<MatchesBloc>();
    registerLazy<MatchesByGameBloc>();
    registerLazy<FriendshipsBloc>();
    registerLazy<MediaSettingsBloc>();
    locator.registerLazySingleton<LiveKitBloc>(
        [] { return std::make_shared<LiveKitBloc>(serviceLocator().getShared<MediaSettingsBloc>()); });
    registerLazy<LanSessionBloc>();
}

void registerCubits()
{
    serviceLocator().registerSingleton(std::make_shared<MatchDurationCubit>(MatchDurationState{30}));
    serviceLocator().registerSingleton(std::make_shared<InviteesCubit>(InviteesState{}));
}

void registerServices()
{
    ServiceLocator &locator = serviceLocator();
    // The keyring behind the token; every service below reads it.
    if (!locator.isRegistered<SecureStorage>())
        locator.registerSingleton<SecureStorage>(std::make_shared<KeychainSecureStorage>());
    if (!locator.isRegistered<SocketsService>()) {
        appLog().debug(QStringLiteral("Registering SocketsService singleton..."));
        auto sockets = std::make_shared<SocketsService>(secureStorage());
        installRealtimeRegistrars(*sockets);
        locator.registerSingleton(std::move(sockets));
    }
    // The virtual-LAN service registers here once it exists.
}

void releaseRegistrations()
{
    serviceLocator().reset();
    setErrorReporter(nullptr);
}
