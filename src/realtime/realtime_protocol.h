#pragma once

// The names of the realtime protocol, each written once: the commands the application
// invokes, the events the server and this client exchange, the local events re-announced
// to screens and the keys of their payloads.

#include <QLatin1StringView>

namespace realtime {

// Commands of SocketsService::invoke.
namespace commands {
inline constexpr QLatin1StringView newMessage{"chat:new_message"};
inline constexpr QLatin1StringView initChat{"chat:init_chat"};
inline constexpr QLatin1StringView joinRoom{"chat:join_room"};
inline constexpr QLatin1StringView leaveRoom{"chat:leave_room"};
inline constexpr QLatin1StringView disconnectChat{"chat:disconnect_chat"};
inline constexpr QLatin1StringView updateRecipientStatus{"chat:update_recipient_status"};
inline constexpr QLatin1StringView updateUsername{"user:update_username"};
inline constexpr QLatin1StringView updateAvailability{"user:update_availability"};
inline constexpr QLatin1StringView logout{"user:logout"};
inline constexpr QLatin1StringView requestConnection{"user:request_connection"};
inline constexpr QLatin1StringView acceptRequest{"user:accept_request"};
inline constexpr QLatin1StringView rejectConnection{"user:reject_connection"};
inline constexpr QLatin1StringView cancelConnection{"user:cancel_connection"};
inline constexpr QLatin1StringView readAllNotifications{"user:read_all_notifications"};
inline constexpr QLatin1StringView joinToMatch{"match:join_to_match"};
inline constexpr QLatin1StringView leaveMatch{"match:leave_match"};
inline constexpr QLatin1StringView newPlayerToMatch{"match:new_player_to_match"};
inline constexpr QLatin1StringView deleteNotification{"notification:delete"};
inline constexpr QLatin1StringView deleteChatNotifications{"notification:delete_chat_notifications"};
inline constexpr QLatin1StringView deleteAllNotifications{"notification:delete_all_notifications"};
inline constexpr QLatin1StringView isSocketConnected{"is_socket_connected"};
inline constexpr QLatin1StringView stop{"stop"};
// Call signalling: the command's data goes to the server unchanged, under the same name.
inline constexpr QLatin1StringView callRelays[] = {
    QLatin1StringView{"make_call"},        QLatin1StringView{"answer_call"},       QLatin1StringView{"ice_candidate"},
    QLatin1StringView{"join_call_room"},   QLatin1StringView{"leave_call_room"},   QLatin1StringView{"make_room_call"},
    QLatin1StringView{"answer_room_call"}, QLatin1StringView{"room_ice_candidate"}};
} // namespace commands

// Events this client emits to the server (the relays go under their command's name).
namespace toServer {
inline constexpr QLatin1StringView chatMessage{"chat:message"};
inline constexpr QLatin1StringView initChat{"chat:init_chat"};
inline constexpr QLatin1StringView disconnectChat{"chat:disconnect_chat"};
inline constexpr QLatin1StringView updateRecipientStatus{"chat:update_recipient_status"};
inline constexpr QLatin1StringView updateAvailability{"user:update_availability"};
inline constexpr QLatin1StringView logout{"user:logout"};
inline constexpr QLatin1StringView readAllNotifications{"user:read_all_notifications"};
inline constexpr QLatin1StringView deleteNotification{"notification:delete"};
} // namespace toServer

// Events the server pushes.
namespace fromServer {
inline constexpr QLatin1StringView chatMessage{"chat:message"};
inline constexpr QLatin1StringView sendedMessage{"chat:sended_message"};
inline constexpr QLatin1StringView recipientUpdate{"chat:message_recipient_update"};
inline constexpr QLatin1StringView updateAvailability{"user:update_availability"};
inline constexpr QLatin1StringView matchUpdated{"match:updated"};
inline constexpr QLatin1StringView playerLeftMatch{"match:player_left_match"};
inline constexpr QLatin1StringView newPlayerToMatch{"match:new_player_to_match"};
inline constexpr QLatin1StringView matchInvitation{"match:invitation"};
inline constexpr QLatin1StringView matchReady{"match:match_ready"};
inline constexpr QLatin1StringView matchCancelled{"match:cancelled"};
inline constexpr QLatin1StringView playerRemoved{"match:player_removed"};
inline constexpr QLatin1StringView newRequestConnection{"user:new_request_connection"};
inline constexpr QLatin1StringView requestAccepted{"user:request_accepted"};
inline constexpr QLatin1StringView removedPartner{"user:removed_partner"};
inline constexpr QLatin1StringView connectionRejected{"user:connection_rejected"};
inline constexpr QLatin1StringView connectionCanceled{"user:connection_canceled"};
inline constexpr QLatin1StringView readNotification{"user:read_notification"};
inline constexpr QLatin1StringView notificationDeleted{"notification:deleted"};
inline constexpr QLatin1StringView standardNotification{"notification:standart_notification"};
// Call signalling, re-announced locally under the same name.
inline constexpr QLatin1StringView callEvents[]
    = {QLatin1StringView{"new_call"},           QLatin1StringView{"call_answered"},
       QLatin1StringView{"ice_candidate"},      QLatin1StringView{"new_room_call"},
       QLatin1StringView{"room_call_answered"}, QLatin1StringView{"room_ice_candidate"}};
} // namespace fromServer

// Local events of SocketsService::on that the realtime layer emits; the server events
// re-announced under their own name are not repeated here.
namespace local {
inline constexpr QLatin1StringView message{"message"};
inline constexpr QLatin1StringView socketStatus{"socket_status"};
inline constexpr QLatin1StringView connectedSocket{"connected_socket"};
inline constexpr QLatin1StringView disconnectedSocket{"disconnected_socket"};
} // namespace local

// Payload keys.
namespace keys {
inline constexpr QLatin1StringView id{"id"};
inline constexpr QLatin1StringView uid{"uid"};
inline constexpr QLatin1StringView conversation{"conversation"};
inline constexpr QLatin1StringView content{"content"};
inline constexpr QLatin1StringView type{"type"};
inline constexpr QLatin1StringView message{"message"};
inline constexpr QLatin1StringView date{"date"};
inline constexpr QLatin1StringView room{"room"};
inline constexpr QLatin1StringView username{"username"};
inline constexpr QLatin1StringView availability{"availability"};
inline constexpr QLatin1StringView user{"user"};
inline constexpr QLatin1StringView match{"match"};
inline constexpr QLatin1StringView player{"player"};
inline constexpr QLatin1StringView connected{"connected"};
inline constexpr QLatin1StringView resp{"resp"};
// The acknowledgement of a refused "chat:message": {"error": true, "message": the reason's code}.
inline constexpr QLatin1StringView error{"error"};
} // namespace keys

// The reason of a refusal whose acknowledgement names none.
inline constexpr QLatin1StringView unknownRefusal{"UNKNOWN_ERROR"};
// The refusal of a sender over the server's send rate: the message is fine, only early.
inline constexpr QLatin1StringView sendRateRefusal{"SEND_RATE"};

} // namespace realtime
