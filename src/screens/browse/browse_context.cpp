/*
 * Fills a BrowseContext with shared holders from the service locator and with callbacks that wrap
 * the game repository, the game service and the router.
 */
#include "screens/browse/browse_context.h"

#include "blocs/games/matches_by_game_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/matches/matches_bloc.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "repositories/repository_hub.h"
#include "router/router.h"
#include "services/rawg_service.h"

#include <QPointer>

BrowseContext BrowseContext::fromLocator(Router &router)
{
    BrowseContext context;
    context.matches = serviceLocator().findShared<MatchesBloc>();
    context.playerGames = serviceLocator().findShared<PlayerGamesBloc>();
    context.matchesByGame = serviceLocator().findShared<MatchesByGameBloc>();
    context.images = serviceLocator().findShared<NetworkImageCache>();
    context.game = [](QString id) { return RepositoryHub::instance().gameRepository().getGameById(std::move(id)); };
    // One service serves all calls; the callback's captured shared pointer keeps it alive as long
    // as a copy of the callback exists.
    auto rawg = std::make_shared<RawgService>();
    context.platformGames = [rawg](QString platform) { return rawg->getPlatformGames(std::move(platform)); };
    // Becomes null when the router is destroyed, so a later push or go does nothing instead of
    // using a dangling reference.
    QPointer<Router> target(&router);
    context.push = [target](const QString &location, QVariant extra) {
        if (target)
            target->push(location, std::move(extra));
    };
    context.go = [target](const QString &location) {
        if (target)
            target->go(location);
    };
    return context;
}
