#pragma once

#include "services/sockets_service.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class NotificationsBloc;
class Router;

// What the bell, the drop-down and the notifications page work with: the holder, the socket
// commands, the router and the pictures.
struct NotificationsContext {
    // A local file holding the image of a URL; fails when there is none.
    using ImageLoader = std::function<QCoro::Task<QString>(QUrl url)>;
    using Invoke = std::function<void(const QString &command, SocketData data)>;

    std::shared_ptr<NotificationsBloc> bloc;
    Invoke invoke; // empty: nothing is sent
    QPointer<Router> router;
    ImageLoader loadImage; // empty: no pictures, the placeholder icons stay

    // The registered holder, sockets service and image cache, over this router.
    static NotificationsContext fromLocator(Router *router);
    // Sends through the service (kept alive by the function).
    static Invoke invokeThrough(std::shared_ptr<SocketsService> sockets);
};
