/*
 * Fills a ChatContext from the service locator and builds the lookup that opens a conversation.
 * The lookup is a coroutine that finds the friendship and then deletes that room's notices.
 */
#include "screens/chat/chat_context.h"

#include "blocs/chat/user_chats_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "repositories/repository_hub.h"
#include "router/router.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"

namespace {

// The parameters are taken by value so that they live in the coroutine across its waits, whatever
// happens to the caller's copies.
QCoro::Task<FriendshipData> lookUpFriendship(std::function<FriendshipRepository &()> source,
                                             std::shared_ptr<LocalNotificationsService> notices, QString partnerId)
{
    FriendshipRepository &friendships = source();
    // A failure here goes to whoever awaits the lookup, and no notice is touched.
    const FriendshipData friendship = co_await friendships.getFriendshipByUser(partnerId);
    if (notices) {
        QCoro::Task<> closing = notices->deleteRoomMessages(friendship.id);
        co_await std::move(closing);
    }
    co_return friendship;
}

} // namespace

ChatContext::FriendshipLookup storeFriendshipLookup(std::function<FriendshipRepository &()> friendships,
                                                    std::shared_ptr<LocalNotificationsService> notices)
{
    // The hub is only reached when a lookup runs, not when it is built.
    if (!friendships)
        friendships = []() -> FriendshipRepository & { return RepositoryHub::instance().friendshipRepository(); };
    if (!notices)
        notices = serviceLocator().findShared<LocalNotificationsService>();
    return [friendships, notices](QString partnerId) {
        return lookUpFriendship(friendships, notices, std::move(partnerId));
    };
}

ChatContext ChatContext::fromLocator(Router *router)
{
    ChatContext context;
    context.chats = serviceLocator().findShared<UserChatsBloc>();
    context.sockets = serviceLocator().findShared<SocketsService>();
    context.router = router;
    context.openUserChat = storeFriendshipLookup();
    context.images = serviceLocator().findShared<NetworkImageCache>();
    // Without a cache loadImage stays empty. Otherwise the function shares ownership, so the cache
    // lives as long as the loader.
    if (const std::shared_ptr<NetworkImageCache> images = context.images)
        context.loadImage = [images](QUrl url) { return images->localFile(std::move(url)); };
    const std::shared_ptr<UserProfileBloc> profile = serviceLocator().findShared<UserProfileBloc>();
    // The id is read at each call and so follows the profile's state; without a profile it is
    // empty.
    context.me = [profile] { return profile ? profile->state().id : QString(); };
    return context;
}
