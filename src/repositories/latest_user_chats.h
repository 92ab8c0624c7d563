#pragma once

#include "database/store_session.h"
#include "database/tables/chat_message_table.h"

#include <QList>
#include <QString>

// The chat list's rows: for every conversation with user messages, the row at its latest
// user date (of the rows at that date, of any type, the one stored last), newest first,
// conversations of one date in the byte order of their ids. The store's indexes lead from
// one conversation to the next and to each one's latest row, so the cost grows with the
// conversations, not with the messages stored.
QList<ChatMessageData> latestUserChats(StoreSession &session);
// Its statement (for a look at its plan).
QString latestUserChatsSql();

// The same rows from one grouped statement (the table grouped once and read once more):
// the plain form of the question, which the tests hold the answer above to.
QList<ChatMessageData> latestUserChatsGrouped(StoreSession &session);
