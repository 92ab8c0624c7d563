#pragma once

#include "platform/service_locator.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// Payload records of the data layer; the implementation includes their headers.
struct ChatMessage;
struct MatchInvitation;
struct MatchReadyPayload;
struct ConnectionRequest;
struct AcceptedConnection;

// What a shown desktop notification was made of.
struct LocalNotificationDetails {
    QString title;
    QString body;
    QString payload; // handed back when the notification is tapped
};

// Desktop notifications of the application. The shell provides the
// implementation and registers it in serviceLocator(). Every display operation
// expects initialize() to have completed. Arguments are taken by value: callers
// start these tasks without awaiting them.
class LocalNotificationsService
{
public:
    virtual ~LocalNotificationsService() = default;

    // Sets up the notification facility; once per process it also checks
    // whether the process was started from a notification tap.
    virtual QCoro::Task<> initialize() = 0;
    // Drops a conversation's shown messages and its notification; never throws.
    virtual QCoro::Task<> deleteRoomMessages(QString conversationId) = 0;
    // Clears every shown message and notification of the application; never throws.
    virtual QCoro::Task<> deleteAllNotifications() = 0;
    // Shows or updates the notification of the message's conversation; never throws.
    virtual QCoro::Task<> displayRoomMessage(ChatMessage message) = 0;
    // Fails when the match or the inviting user cannot be read.
    virtual QCoro::Task<> displayInvitation(MatchInvitation invitation) = 0;
    // Never throws.
    virtual QCoro::Task<> displayMatchReady(MatchReadyPayload payload) = 0;
    // Fails when the sender's user row cannot be read.
    virtual QCoro::Task<> requestConnection(ConnectionRequest request) = 0;
    // The notice that a connection request was accepted; fails like requestConnection.
    virtual QCoro::Task<LocalNotificationDetails> showRequestAcceptedNotification(AcceptedConnection accepted) = 0;
};

// The registered service; fails with ServiceLocatorError when none is registered.
inline std::shared_ptr<LocalNotificationsService> localNotificationsService()
{
    return serviceLocator().getShared<LocalNotificationsService>();
}
