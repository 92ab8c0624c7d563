/*
 * Fills the context that the notification widgets share from what the service locator holds; a
 * service that is not found leaves its function empty, which callers can test before calling.
 */
#include "screens/notifications/notifications_context.h"

#include "blocs/notifications/notifications_bloc.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "router/router.h"

NotificationsContext NotificationsContext::fromLocator(Router *router)
{
    NotificationsContext context;
    context.bloc = serviceLocator().findShared<NotificationsBloc>();
    context.invoke = invokeThrough(serviceLocator().findShared<SocketsService>());
    context.router = router;
    // The lambda shares ownership of the cache, so it stays alive as long as a copy of loadImage
    // does.
    if (const std::shared_ptr<NetworkImageCache> images = serviceLocator().findShared<NetworkImageCache>())
        context.loadImage = [images](QUrl url) { return images->localFile(std::move(url)); };
    return context;
}

NotificationsContext::Invoke NotificationsContext::invokeThrough(std::shared_ptr<SocketsService> sockets)
{
    if (!sockets)
        return {};
    return [sockets](const QString &command, SocketData data) { sockets->invoke(command, std::move(data)); };
}
