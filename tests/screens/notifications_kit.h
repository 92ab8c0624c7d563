/*
 * Builds what a test puts around a screen: a router over label pages, a recorder for the commands
 * sent, and rows derived from a short id. A screen calls the function made by Commands::invoke,
 * and the test then compares Commands::sent with what it expects. Navigation is checked by looking
 * for the label named after the route.
 */
#pragma once

// Shared by the notifications and people screen tests: a router with plain pages, the socket
// commands a screen sends, recorded, and notification rows as the store gives them.

#include "components/animation/entry_fade.h"
#include "components/style/app_theme.h"
#include "repositories/notification_with_sender.h"
#include "router/router.h"
#include "services/sockets_service.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>

#include <memory>

namespace notekit {

struct Command {
    QString name;
    SocketData data;

    // Compares the name and the data together, so a test can check a recorded command against one
    // it builds itself.
    bool operator==(const Command &) const = default;
};

// Every command a screen invokes, in order.
struct Commands {
    QList<Command> sent;

    // The function returned holds a pointer to this object, so Commands must outlive the screen
    // and stay where it is.
    std::function<void(const QString &, SocketData)> invoke()
    {
        return [this](const QString &name, SocketData data) { sent.append(Command{name, std::move(data)}); };
    }
};

// The label is named after the route pattern: a visit to "/match/5" shows the label "/match/:id".
// Without a name the route gets an empty one.
inline RouteDef page(const char *path, const char *name = nullptr)
{
    const QString location = QString::fromLatin1(path);
    return RouteDef{location, name ? QString::fromLatin1(name) : QString(), [location](const RouteState &) {
                        auto *label = new QLabel(location);
                        label->setObjectName(location);
                        return label;
                    }};
}

// A router over plain pages, at "/" to start with.
inline std::unique_ptr<Router> plainRouter()
{
    auto router = std::make_unique<Router>();
    RouteTable table;
    table.routes = {page("/"), page("/notifications", "notifications"), page("/match/:id"),
                    page("/user-chat", "user-chat"), page("/user/:id")};
    router->setRoutes(std::move(table));
    router->outlet()->setAttribute(Qt::WA_DontShowOnScreen);
    router->go(QStringLiteral("/"));
    return router;
}

inline void setUpApplication()
{
    EntryFade::setInstant(true);
    applyAppTheme(*qApp);
}

inline NotificationWithSender notification(const QString &id, NotificationType type, bool read = false,
                                           const QString &sender = {}, int minutesAgo = 0)
{
    NotificationWithSender row;
    row.notification.id = id;
    row.notification.type = type;
    row.notification.title = QStringLiteral("Title ") + id;
    row.notification.path = QStringLiteral("match-") + id;
    row.notification.read = read;
    // Counted back from the moment of the call: 5 minutes ago is -300 seconds.
    row.notification.date = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    // With no sender both the id in the notification and the user beside it stay unset; otherwise
    // the two carry the same id.
    if (!sender.isEmpty()) {
        row.notification.sender = sender;
        UserData user;
        user.id = sender;
        user.name = QStringLiteral("Name ") + sender;
        user.username = sender;
        row.sender = user;
    }
    return row;
}

} // namespace notekit
