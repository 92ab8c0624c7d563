/*
 * Stands in for desktop notifications by writing down what it is asked to do. Each operation first
 * adds its name to one common list, and those that can fail then check the failing switch before
 * they keep their argument. While the switch is on, a call therefore shows in the common list but
 * leaves no argument behind. A test reads the public lists directly and can empty them between
 * steps.
 */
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

#include <stdexcept>

// Desktop notifications as a test sees them: every call is recorded, in order,
// and nothing is shown. Header-only, so it links with whatever layer uses it.
class RecordingLocalNotifications final : public LocalNotificationsService
{
public:
    // Succeeds even while failing is set, so a test can start the service normally and break only
    // the later operations.
    QCoro::Task<> initialize() override
    {
        calls << QStringLiteral("initialize");
        co_return;
    }
    QCoro::Task<> deleteRoomMessages(QString conversationId) override
    {
        calls << QStringLiteral("deleteRoomMessages");
        failIfAsked();
        deletedRooms << conversationId;
        co_return;
    }
    QCoro::Task<> deleteAllNotifications() override
    {
        // There is no argument to keep, so the name in calls is the sole trace of this operation.
        calls << QStringLiteral("deleteAllNotifications");
        failIfAsked();
        co_return;
    }
    QCoro::Task<> displayRoomMessage(ChatMessage message) override
    {
        calls << QStringLiteral("displayRoomMessage");
        failIfAsked();
        roomMessages << message;
        co_return;
    }
    QCoro::Task<> displayInvitation(MatchInvitation invitation) override
    {
        calls << QStringLiteral("displayInvitation");
        failIfAsked();
        invitations << invitation;
        co_return;
    }
    QCoro::Task<> displayMatchReady(MatchReadyPayload payload) override
    {
        calls << QStringLiteral("displayMatchReady");
        failIfAsked();
        matchesReady << payload;
        co_return;
    }
    QCoro::Task<> requestConnection(ConnectionRequest request) override
    {
        calls << QStringLiteral("requestConnection");
        failIfAsked();
        requests << request;
        co_return;
    }
    QCoro::Task<LocalNotificationDetails> showRequestAcceptedNotification(AcceptedConnection accepted) override
    {
        calls << QStringLiteral("showRequestAcceptedNotification");
        failIfAsked();
        acceptedConnections << accepted;
        // The caller gets default details, with nothing taken from the accepted connection.
        co_return LocalNotificationDetails{};
    }

    // Every display operation fails after recording its call: a broken notification facility.
    bool failing = false;

    // Leaves failing as it is; a test that wants working notifications again must reset it
    // separately.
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

    // The one place that shows the order between different kinds of call, as the lists below each
    // hold a single kind.
    QStringList calls; // operation names in call order
    QStringList deletedRooms;
    QList<ChatMessage> roomMessages;
    QList<MatchInvitation> invitations;
    QList<MatchReadyPayload> matchesReady;
    QList<ConnectionRequest> requests;
    QList<AcceptedConnection> acceptedConnections;

private:
    // Called inside coroutines, so the exception is held by the returned task and reaches the
    // caller when it awaits that task.
    void failIfAsked() const
    {
        if (failing)
            throw std::runtime_error("desktop notifications are broken");
    }
};
