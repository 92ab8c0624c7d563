#pragma once

#include "database/store_session.h"
#include "database/tables/chat_message_table.h"

#include <QList>

// The chat list's rows: for every conversation with user messages, the row at its latest
// user date (of the rows at that date, of any type, the one stored last), newest first,
// conversations of one date in the byte order of their ids. One pass over the table picks
// the rows (an aggregate of the store's connection, no sort), whatever the number of
// conversations; then they are read by rowid.
QList<ChatMessageData> latestUserChats(StoreSession &session);

// The same rows from one grouped statement (the table grouped once and read once more):
// the answer when the one-pass aggregate cannot give one (values of unexpected types, or
// too many rows of other kinds to keep track of).
QList<ChatMessageData> latestUserChatsGrouped(StoreSession &session);
