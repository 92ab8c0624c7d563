#pragma once

#include "database/app_database.h"
#include "database/tables/notification_table.h"
#include "repositories/notification_with_sender.h"
#include "repositories/repository_environment.h"
#include "repositories/user_repository.h"
#include "repositories/watch_stream.h"
#include "services/notifications_service.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The signed-in user's notifications with their senders, newest first (date, then id),
// as a live list and as keyset pages of 20.
class NotificationRepository
{
public:
    static constexpr int pageSize = 20;

    // service: null builds one over the environment's store.
    NotificationRepository(AppDatabase &database, RepositoryEnvironment environment,
                           std::shared_ptr<NotificationsService> service = nullptr);

    WatchStream watchNotifications(StreamListener<QList<NotificationWithSender>> listener);
    // The 20 after the cursor (none: from the top). refresh asks the backend first; a
    // short page after a cursor asks it for more and reads again.
    QCoro::Task<QList<NotificationWithSender>> getNotifications(std::optional<QString> cursorId, bool refresh);
    QCoro::Task<> fetchNotifications(std::optional<QString> cursorId);
    // Makes sure of the senders, then stores every notification in one transaction.
    QCoro::Task<> saveNotifications(QList<NotificationCompanion> companions);
    QCoro::Task<qint64> createNotification(NotificationCompanion companion);
    QCoro::Task<qint64> deleteNotification(QString id);
    QCoro::Task<qint64> countUnread();
    QCoro::Task<qint64> markAllAsRead();
    // The connection-request notifications of that sender.
    QCoro::Task<qint64> deleteRequestNotifications(QString senderId);
    QCoro::Task<qint64> deleteAll();

private:
    QCoro::Task<QList<NotificationWithSender>> page(std::optional<QString> cursorId, bool refresh);
    QCoro::Task<QList<NotificationWithSender>> readPage(std::optional<QString> cursorId);
    QCoro::Task<> fetch(std::optional<QString> cursorId);
    QCoro::Task<> store(QList<NotificationCompanion> companions);

    AppDatabase *m_database;
    RepositoryEnvironment m_environment;
    std::shared_ptr<NotificationsService> m_service;
    UserRepository m_users;
};
