#include "repositories/latest_user_chats.h"

#include "database/column_codec.h"
#include "database/store_functions.h"

namespace {

// One pass over the table picks the rowids (the aggregate keeps each conversation's latest
// user date and the last stored row at it); the rows are then read by rowid.
QString latestRowidsSql()
{
    return QStringLiteral("SELECT ") + QLatin1String(storefunctions::kLatestRowsOfKind)
        + QStringLiteral("(rowid, \"conversation\", \"type\", \"date\", ?) FROM \"chat_message\"");
}

const char *const kRowsByRowidSql
    = "SELECT * FROM \"chat_message\" WHERE rowid IN (SELECT \"value\" FROM json_each(?)) "
      "ORDER BY \"date\" DESC, \"conversation\"";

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
    const SqlValue user = toSqlValue(ChatMessageType::user);
    const QList<SqlRow> picked = session.select(latestRowidsSql(), {user});
    const SqlValue rowids = picked.isEmpty() ? SqlValue() : picked.first().values().value(0);
    if (rowids.type() != SqlValue::Type::text)
        return latestUserChatsGrouped(session);
    return mapRows(session.select(QLatin1String(kRowsByRowidSql), {rowids}));
}

QList<ChatMessageData> latestUserChatsGrouped(StoreSession &session)
{
    return mapRows(session.select(QLatin1String(kGroupedSql), {toSqlValue(ChatMessageType::user)}));
}
