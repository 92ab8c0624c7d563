#pragma once

#include "database/tables/chat_message_table.h"
#include "database/tables/game_table.h"
#include "database/tables/match_table.h"
#include "database/tables/notification_table.h"
#include "database/tables/user_table.h"
#include "models/chat_message.h"
#include "models/game.h"
#include "models/match.h"
#include "models/public_user.h"
#include "models/user_notification.h"

#include <QDateTime>

// Backend models as the store writes them. Columns left absent take their default on
// the first insert and keep their stored value on every later insert-or-update.

// Every column but last_updated and updated_at; tournament present even when null.
MatchCompanion toMatchCompanion(const Match &match);
// Every column but parent_message and pending; updated_at present even when null.
ChatMessageCompanion toChatMessageCompanion(const ChatMessage &message);
// Every column but created_at; thumb and sender present even when null. The
// notification's recipient (the signed-in user) is not stored.
NotificationCompanion toNotificationCompanion(const UserNotification &notification);
// Every column, api_id from the RAWG game id, background present even when null and
// last_updated the current local time.
GameCompanion toGameCompanion(const Game &game);
// A row for a user that was stored but could not be read back; the connection status
// is not kept.
UserData toUserData(const PublicUser &user, const QDateTime &lastUpdated);
// A message row from the backend's message, not pending and without parent.
ChatMessageData toChatMessageData(const ChatMessage &message);
