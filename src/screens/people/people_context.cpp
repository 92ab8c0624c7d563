/*
 * Gathers what the people screens need: shared services from the locator, newly made user and
 * report services, and the given router.
 */
#include "screens/people/people_context.h"

#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "router/router.h"
#include "screens/settings/settings_context.h"
#include "services/reports_service.h"
#include "services/user_service.h"

#include <QTimer>

PeopleContext PeopleContext::fromLocator(Router *router)
{
    PeopleContext context;
    const std::shared_ptr<SocketsService> sockets = serviceLocator().findShared<SocketsService>();
    context.sockets = sockets.get();
    // The closure shares ownership of the service, so a copy of invoke also keeps the raw sockets
    // pointer valid. With no service registered, invoke stays empty and sockets null.
    if (sockets)
        context.invoke
            = [sockets](const QString &command, SocketData data) { sockets->invoke(command, std::move(data)); };
    context.router = router;
    context.users = std::make_shared<const UserService>();
    context.reports = std::make_shared<const ReportsService>();
    context.images = serviceLocator().findShared<NetworkImageCache>();
    context.pickImage = &pickImageFile;
    context.delayed = [](QObject *owner, std::chrono::milliseconds delay, std::function<void()> call) {
        // The owner is the timer's context, so the call is dropped if the owner is destroyed
        // before the delay ends.
        QTimer::singleShot(delay, owner, std::move(call));
    };
    return context;
}
