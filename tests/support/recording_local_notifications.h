#pragma once

#include "models/accepted_connection.h"
#include "models/chat_message.h"
#include "models/connection_request.h"
#include "models/match_invitation.h"
#include "models/match_ready_payload.h"
#include "services/local_notifications_service.h"

#include <QList>
#include <QString>
#include <QStringList>

// Desktop notifications as a test sees them: every call is recorded, in order,
// and nothing is shown. Header-only, so it links with whatever layer uses it.
class RecordingLocalNotifications final : public LocalNotificationsService
{
public:
    QCoro::Task<> initialize() override
    {
        calls << QStringLiteral("initialize");
        co_return;
    }
    QCoro::Task<> deleteRoomMessages(QString conversationId) override
    {
        calls << QStringLiteral("deleteRoomMessages");
        deletedRooms << conversationId;
        co_return;
    }
    QCoro::Task<> deleteAllNotifications() override
    {
        calls << QStringLiteral("deleteAllNotifications");
        co_return;
    }
    QCoro::Task<> displayRoomMessage(ChatMessage message) override
    {
        calls << QStringLiteral("displayRoomMessage");
        roomMessages << message;
        co_return;
    }
    QCoro::Task<> displayInvitation(MatchInvitation invitation) override
    {
        calls << QStringLiteral("displayInvitation");
        invitations << invitation;
        co_return;
    }
    QCoro::Task<> displayMatchReady(MatchReadyPayload payload) override
    {
        calls << QStringLiteral("displayMatchReady");
        matchesReady << payload;
        co_return;
    }
    QCoro::Task<> requestConnection(ConnectionRequest request) override
    {
        calls << QStringLiteral("requestConnection");
        requests << request;
        co_return;
    }
    QCoro::Task<LocalNotificationDetails> showRequestAcceptedNotification(AcceptedConnection accepted) override
    {
        calls << QStringLiteral("showRequestAcceptedNotification");
        acceptedConnections << accepted;
        co_return LocalNotificationDetails{};
    }

    void clear()
    {
        calls.clear();
        deletedRooms.clear();
        roomMessages.clear();
        invitations.clear();
        matchesReady.clear();
        requests.clear();
        acceptedConnections.clear();
    }

    QStringList calls; // operation names in call order
    QStringList deletedRooms;
    QList<ChatMessage> roomMessages;
    QList<MatchInvitation> invitations;
    QList<MatchReadyPayload> matchesReady;
    QList<ConnectionRequest> requests;
    QList<AcceptedConnection> acceptedConnections;
};
