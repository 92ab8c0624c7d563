#include "database/schema.h"

#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"
#include "platform/log_and_pass.h"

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

QList<std::pair<QString, QString>> allIndexes()
{
    // A conversation's messages newest first: the chat's watch and its older pages read the
    // newest rows of one conversation without sorting all of them.
    return {{QStringLiteral("chat_message_conversation_date"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS \"chat_message_conversation_date\" ON \"chat_message\" "
                            "(\"conversation\", \"date\" DESC, \"id\" DESC);")}};
}

namespace {

// Only what is missing is made, so a file that has every index is not written to.
void addMissingIndexes(const SqliteConnection &connection)
{
    QList<std::pair<QString, QString>> missing;
    for (const auto &index : allIndexes()) {
        if (connection
                .query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {index.first})
                .isEmpty())
            missing << index;
    }
    if (missing.isEmpty())
        return;
    // An index only speeds reads up: a file that cannot take one still opens.
    try {
        SqliteTransaction transaction(connection);
        for (const auto &index : std::as_const(missing))
            connection.execute(index.second);
        transaction.commit();
    } catch (...) {
        logFailure(QStringLiteral("AppDatabase: adding the store's indexes failed, it opens without them: "),
                   std::current_exception());
    }
}

} // namespace

void migrate(const SqliteConnection &connection)
{
    const int version = connection.userVersion();
    if (version == kSchemaVersion) {
        addMissingIndexes(connection);
        return;
    }
    if (version != 0) {
        throw StoreOpenError(QStringLiteral("AppDatabase: the file has schema version %1, this build reads only %2")
                                 .arg(version)
                                 .arg(kSchemaVersion));
    }
    // All tables and the version in one transaction: a failure leaves a file at version 0.
    SqliteTransaction transaction(connection);
    for (const SqlTable *table : allTables())
        connection.execute(table->createTableSql());
    for (const auto &index : allIndexes())
        connection.execute(index.second);
    connection.setUserVersion(kSchemaVersion);
    transaction.commit();
}

} // namespace schema
