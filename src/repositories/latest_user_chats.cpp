#include "repositories/latest_user_chats.h"

#include "database/column_codec.h"

namespace {

// The grouped query gives each conversation's latest user date; the outer one reads the
// rows at those dates. The two date tests are cheap integer ones that let few rows reach
// the pair test; MIN(rowid) keeps the first stored of a conversation's rows at its date
// (the other selected columns come from that row).
const char *const kSql
    = "WITH \"latest\" AS MATERIALIZED ("
      "SELECT \"conversation\", MAX(\"date\") AS \"newest\" FROM \"chat_message\" WHERE \"type\" = ? "
      "GROUP BY \"conversation\") "
      "SELECT *, MIN(rowid) AS \"first\" FROM \"chat_message\" "
      "WHERE \"date\" >= (SELECT MIN(\"newest\") FROM \"latest\") "
      "AND \"date\" IN (SELECT \"newest\" FROM \"latest\") "
      "AND (\"conversation\", \"date\") IN (SELECT \"conversation\", \"newest\" FROM \"latest\") "
      "GROUP BY \"conversation\" ORDER BY \"date\" DESC, \"conversation\"";

} // namespace

QList<ChatMessageData> latestUserChats(StoreSession &session)
{
    const ChatMessageTable table;
    QList<ChatMessageData> rows;
    for (const SqlRow &row : session.select(QLatin1String(kSql), {toSqlValue(ChatMessageType::user)}))
        rows << table.map(row);
    return rows;
}
