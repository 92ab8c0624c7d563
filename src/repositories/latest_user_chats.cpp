#include "repositories/latest_user_chats.h"

#include "database/column_codec.h"

namespace {

// From one conversation with user rows to the next through the user rows' index (a seek each),
// then each one's latest user date (the index's last entry for it), then the row stored last
// at that date among all of the conversation's rows (the conversation-and-date index). The
// kind is written into the statement, as a partial index is only taken for a query whose
// WHERE names its own.
QString latestRowsSql()
{
    const QString user = QString::number(enumIndex(ChatMessageType::user));
    return QStringLiteral("WITH RECURSIVE \"conversations\"(\"c\") AS ("
                          "SELECT MIN(\"conversation\") FROM \"chat_message\" WHERE \"type\" = %1 "
                          "UNION ALL "
                          "SELECT (SELECT MIN(\"conversation\") FROM \"chat_message\" "
                          "WHERE \"type\" = %1 AND \"conversation\" > \"c\") "
                          "FROM \"conversations\" WHERE \"c\" IS NOT NULL), "
                          "\"latest\"(\"c\", \"d\") AS MATERIALIZED ("
                          "SELECT \"c\", (SELECT MAX(\"date\") FROM \"chat_message\" "
                          "WHERE \"type\" = %1 AND \"conversation\" = \"c\") "
                          "FROM \"conversations\" WHERE \"c\" IS NOT NULL) "
                          "SELECT * FROM \"chat_message\" WHERE rowid IN ("
                          "SELECT (SELECT MAX(rowid) FROM \"chat_message\" "
                          "WHERE \"conversation\" = \"c\" AND \"date\" = \"d\") FROM \"latest\") "
                          "ORDER BY \"date\" DESC, \"conversation\"")
        .arg(user);
}

// The grouped query gives each conversation's latest user date; the outer one reads the
// rows at those dates. The two date tests are cheap integer ones that let few rows reach
// the pair test; MAX(rowid) keeps the last stored of a conversation's rows at its date
// (the other selected columns come from that row): dates are kept to the second, and a
// reply stored after its question in the same second is the conversation's latest.
const char *const kGroupedSql
    = "WITH \"latest\" AS MATERIALIZED ("
      "SELECT \"conversation\", MAX(\"date\") AS \"newest\" FROM \"chat_message\" WHERE \"type\" = ? "
      "GROUP BY \"conversation\") "
      "SELECT *, MAX(rowid) AS \"last\" FROM \"chat_message\" "
      "WHERE \"date\" >= (SELECT MIN(\"newest\") FROM \"latest\") "
      "AND \"date\" IN (SELECT \"newest\" FROM \"latest\") "
      "AND (\"conversation\", \"date\") IN (SELECT \"conversation\", \"newest\" FROM \"latest\") "
      "GROUP BY \"conversation\" ORDER BY \"date\" DESC, \"conversation\"";

QList<ChatMessageData> mapRows(const QList<SqlRow> &found)
{
    const ChatMessageTable table;
    QList<ChatMessageData> rows;
    rows.reserve(found.size());
    for (const SqlRow &row : found)
        rows << table.map(row);
    return rows;
}

} // namespace

QList<ChatMessageData> latestUserChats(StoreSession &session)
{
    return mapRows(session.select(latestRowsSql()));
}

QString latestUserChatsSql()
{
    return latestRowsSql();
}

QList<ChatMessageData> latestUserChatsGrouped(StoreSession &session)
{
    return mapRows(session.select(QLatin1String(kGroupedSql), {toSqlValue(ChatMessageType::user)}));
}
