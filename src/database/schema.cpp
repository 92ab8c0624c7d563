#include "database/schema.h"

#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"
#include "platform/app_log.h"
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

// The user chats' index names the user kind by its stored index.
static_assert(enumIndex(ChatMessageType::user) == 0);

QList<std::pair<QString, QString>> allIndexes()
{
    // A conversation's messages newest first: the chat's watch and its older pages read the
    // newest rows of one conversation without sorting all of them.
    // The user chats' latest rows: one seek from a conversation with user messages to the next,
    // and one to its latest user date, however many messages each holds. Only the user rows
    // are in it, so a match chat's messages cost it nothing.
    return {{QStringLiteral("chat_message_conversation_date"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS \"chat_message_conversation_date\" ON \"chat_message\" "
                            "(\"conversation\", \"date\" DESC, \"id\" DESC);")},
            {QStringLiteral("chat_message_user_conversation_date"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS \"chat_message_user_conversation_date\" ON \"chat_message\" "
                            "(\"conversation\", \"date\") WHERE \"type\" = 0;")}};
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

// Version 1's chat_message held a pending flag where version 2 holds the send state, and lacked
// the send's error and the client's id. The table is made anew under a passing name, filled,
// and takes the old one's place, so its statement is the one a new file has.
void chatMessageSendState(const SqliteConnection &connection)
{
    const ChatMessageTable table;
    const QString next = QStringLiteral("chat_message_next");
    QString create = table.createTableSql();
    create.replace(QStringLiteral("\"chat_message\" ("), QLatin1Char('"') + next + QStringLiteral("\" ("));
    connection.execute(create);
    const int pending = enumIndex(SendState::pending);
    const int confirmed = enumIndex(SendState::confirmed);
    connection.execute(QStringLiteral("INSERT INTO \"") + next
                           + QStringLiteral("\" (\"id\", \"status\", \"content\", \"conversation\", \"creator\", "
                                            "\"date\", \"updated_at\", \"parent_message\", \"type\", \"send_state\") "
                                            "SELECT \"id\", \"status\", \"content\", \"conversation\", \"creator\", "
                                            "\"date\", \"updated_at\", \"parent_message\", \"type\", "
                                            "CASE WHEN \"pending\" = 1 THEN ? ELSE ? END FROM \"chat_message\""),
                       {qint64(pending), qint64(confirmed)});
    connection.execute(QStringLiteral("DROP TABLE \"chat_message\""));
    connection.execute(QStringLiteral("ALTER TABLE \"") + next + QStringLiteral("\" RENAME TO \"chat_message\""));
}

} // namespace

void migrate(const SqliteConnection &connection)
{
    const int version = connection.userVersion();
    if (version == kSchemaVersion) {
        addMissingIndexes(connection);
        return;
    }
    if (version < 0 || version > kSchemaVersion) {
        throw StoreOpenError(QStringLiteral("AppDatabase: the file has schema version %1, this build reads only %2")
                                 .arg(version)
                                 .arg(kSchemaVersion));
    }
    // All steps and the version in one transaction: a failure leaves the file as it was.
    SqliteTransaction transaction(connection);
    if (version == 0) {
        for (const SqlTable *table : allTables())
            connection.execute(table->createTableSql());
    } else {
        appLog().info(QStringLiteral("AppDatabase: the store moves from schema version %1 to %2")
                          .arg(version)
                          .arg(kSchemaVersion));
        if (version < 2)
            chatMessageSendState(connection);
    }
    // A step that made a table anew took that table's indexes with the old one.
    for (const auto &index : allIndexes())
        connection.execute(index.second);
    connection.setUserVersion(kSchemaVersion);
    transaction.commit();
}

} // namespace schema
