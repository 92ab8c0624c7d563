/*
 * Gathers what the new-match pages need into one NewMatchContext value. The state holders and the
 * image cache are looked up in the service locator and shared with the rest of the application,
 * while the three services are created anew on each call. Navigation, the delay and the storing of
 * a match are plain functions, so a page can use them without knowing the router or the
 * repositories.
 */
#include "screens/new_match/new_match_context.h"

#include "blocs/games/player_games_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/match_duration_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "database/conversions.h"
#include "models/match.h"
#include "platform/network_image_cache.h"
#include "repositories/repository_hub.h"
#include "platform/service_locator.h"
#include "router/router.h"
#include "services/match_service.h"
#include "services/rawg_service.h"
#include "services/user_service.h"

#include <QPointer>
#include <QTimer>

NewMatchDelayedCall newMatchTimerCall()
{
    return [](std::chrono::milliseconds delay, QObject *context, std::function<void()> call) {
        // Qt drops the call if the context object is destroyed before the delay is over.
        QTimer::singleShot(delay, context, std::move(call));
    };
}

NewMatchContext NewMatchContext::fromLocator(Router &router)
{
    NewMatchContext context;
    context.profile = serviceLocator().findShared<UserProfileBloc>();
    context.duration = serviceLocator().findShared<MatchDurationCubit>();
    context.invitees = serviceLocator().findShared<InviteesCubit>();
    context.playerGames = serviceLocator().findShared<PlayerGamesBloc>();
    context.matches = serviceLocator().findShared<MatchesBloc>();
    context.matchService = std::make_shared<MatchService>();
    context.rawg = std::make_shared<RawgService>();
    context.users = std::make_shared<UserService>();
    context.images = serviceLocator().findShared<NetworkImageCache>();
    // The functions below can be copied and kept longer than the router, so they hold a guarded
    // pointer and do nothing once it is gone.
    QPointer<Router> target(&router);
    context.goNamed = [target](const QString &name) {
        if (target)
            target->goNamed(name);
    };
    context.push = [target](const QString &location, QVariant extra) {
        if (target)
            target->push(location, std::move(extra));
    };
    context.delayed = newMatchTimerCall();
    // This coroutine captures nothing and takes the reply by value, so it stays valid across the
    // wait even if the function object that started it is destroyed.
    context.storeMatch = [](QJsonObject reply) -> QCoro::Task<> {
        const Match match = Match::fromJson(reply);
        QList<MatchCompanion> rows{toMatchCompanion(match)};
        co_await RepositoryHub::instance().matchRepository().saveMatches(std::move(rows));
    };
    return context;
}
