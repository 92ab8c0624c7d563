#pragma once

#include "models/user_notification.h"
#include "services/rest_client.h"

#include <optional>

// Pages of the signed-in user's notifications.
class NotificationsService
{
public:
    // The storage defaults to the one registered in serviceLocator().
    explicit NotificationsService(std::shared_ptr<SecureStorage> storage = secureStorage());

    // GET /notifications, with ?from=<cursor> only when a cursor is given. Style: pass.
    QCoro::Task<QList<UserNotification>> getNotifications(std::optional<QString> cursor = {}) const;

private:
    ServiceClients m_clients;
};
