#pragma once

#include "services/sockets_service.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NetworkImageCache;
class ReportsService;
class Router;
class UserService;

// What the profile page, the user search and the connection actions work with.
struct PeopleContext {
    using Invoke = std::function<void(const QString &command, SocketData data)>;
    // The path of an image file the user picked, or none.
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;
    // Runs the call after the delay (the search's settle time); a test runs it by hand.
    using Delayed = std::function<void(QObject *context, std::chrono::milliseconds delay, std::function<void()> call)>;

    Invoke invoke; // empty: nothing is sent
    SocketsService *sockets = nullptr; // the connection events; null: relations stay as fetched
    QPointer<Router> router;
    std::shared_ptr<const UserService> users;
    std::shared_ptr<const ReportsService> reports;
    std::shared_ptr<NetworkImageCache> images; // null: initials stand in for pictures
    ImagePicker pickImage;
    Delayed delayed;

    // The registered services over this router.
    static PeopleContext fromLocator(Router *router);
};
