/*
 * Gathers what the friends page needs from the service locator.
 */
#include "screens/friends/friends_context.h"

#include "blocs/friends/friendships_bloc.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "router/router.h"

FriendsContext FriendsContext::fromLocator(Router *router)
{
    FriendsContext context;
    context.bloc = serviceLocator().findShared<FriendshipsBloc>();
    context.router = router;
    // The loader holds a share of the cache, which therefore lives as long as the loader does.
    // Without a cache the loader stays empty.
    if (const std::shared_ptr<NetworkImageCache> images = serviceLocator().findShared<NetworkImageCache>())
        context.loadImage = [images](QUrl url) { return images->localFile(std::move(url)); };
    return context;
}
