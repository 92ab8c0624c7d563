#pragma once

#include "database/sqlite/sql_table.h"
#include "database/tables/attachment_table.h"
#include "database/tables/chat_message_table.h"
#include "database/tables/conversation_table.h"
#include "database/tables/friendship_table.h"
#include "database/tables/game_table.h"
#include "database/tables/match_table.h"
#include "database/tables/notification_table.h"
#include "database/tables/notifications_config_table.h"
#include "database/tables/user_table.h"

#include <QList>
#include <QString>

#include <utility>

class SqliteConnection;

// The schema of the local store as a whole.
namespace schema {

inline constexpr int kSchemaVersion = 2;

// The nine table objects without alias, in declaration (and creation) order.
QList<const SqlTable *> allTables();

// The indexes beyond the keys, as (name, CREATE INDEX IF NOT EXISTS statement). They change
// no table and no stored value, so they come without a new version: an older build reads a
// file that has them, and a file without them gains them at its next opening.
QList<std::pair<QString, QString>> allIndexes();

// The version rule: a file at version 0 gets every table, every index and the current version;
// a file at an older version takes the steps from its version on, in one transaction with its
// rows kept; a file at the current version opens as it is (gaining only the indexes it lacks);
// any other version throws StoreOpenError with the file untouched.
//
// Steps: 1 -> 2, the chat message's pending flag becomes its send state (pending rows stay
// pending, every other row is confirmed), with room for the server's reason of a refusal and
// for the client's own id, which outlives the confirmation as the message's key.
void migrate(const SqliteConnection &connection);

} // namespace schema
