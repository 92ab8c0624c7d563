/*
 * Each call makes new user and reports services over the secure storage, while the profile, games
 * and image cache objects come from the service locator. Navigation is a set of closures around a
 * guarded router pointer, and sign-out is a coroutine that ends in logout().
 */
#include "app/app_settings_context.h"

#include "blocs/games/player_games_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/session/session_lifecycle.h"
#include "platform/network_image_cache.h"
#include "platform/secure_storage.h"
#include "platform/service_locator.h"
#include "router/router.h"
#include "services/reports_service.h"
#include "services/user_service.h"

#include <QPointer>

namespace {

SettingsNavigation routerNavigation(Router &router)
{
    // Pages may outlive a router torn down first (tests, quitting).
    const QPointer<Router> target(&router);
    SettingsNavigation navigation;
    navigation.go = [target](const QString &location) {
        if (target)
            target->go(location);
    };
    navigation.push = [target](const QString &location) {
        if (target)
            target->push(location);
    };
    // A pop with no page to go back to is ignored, as is a call after the router is gone.
    navigation.pop = [target] {
        if (target && target->canPop())
            target->pop();
    };
    return navigation;
}

QCoro::Task<> signOut()
{
    // With no session lifecycle registered the task finishes at once and logout() is not called.
    if (!serviceLocator().isRegistered<SessionLifecycle>())
        co_return;
    co_await logout();
}

} // namespace

SettingsPageContext appSettingsPageContext(Router &router)
{
    SettingsPageContext context;
    context.users = std::make_shared<UserService>(secureStorage());
    context.reports = std::make_shared<ReportsService>(secureStorage());
    context.profile = serviceLocator().findShared<UserProfileBloc>();
    context.playerGames = serviceLocator().findShared<PlayerGamesBloc>();
    context.images = serviceLocator().findShared<NetworkImageCache>();
    context.navigation = routerNavigation(router);
    context.signOut = &signOut;
    return context;
}
