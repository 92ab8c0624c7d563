#include "database/schema.h"

#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"

namespace schema {

QList<const SqlTable *> allTables()
{
    static const UserTable user;
    static const FriendshipTable friendship;
    static const GameTable game;
    static const MatchTable match;
    static const ConversationTable conversation;
    static const ChatMessageTable chatMessage;
    static const AttachmentTable attachment;
    static const NotificationTable notification;
    static const NotificationsConfigTable notificationsConfig;
    return {&user,         &friendship,         &game, &match, &conversation, &chatMessage, &attachment,
            &notification, &notificationsConfig};
}

void migrate(const SqliteConnection &connection)
{
    const int version = connection.userVersion();
    if (version == kSchemaVersion)
        return;
    if (version != 0) {
        throw StoreOpenError(QStringLiteral("AppDatabase: the file has schema version %1, this build reads only %2")
                                 .arg(version)
                                 .arg(kSchemaVersion));
    }
    // All tables and the version in one transaction: a failure leaves a file at version 0.
    SqliteTransaction transaction(connection);
    for (const SqlTable *table : allTables())
        connection.execute(table->createTableSql());
    connection.setUserVersion(kSchemaVersion);
    transaction.commit();
}

} // namespace schema
