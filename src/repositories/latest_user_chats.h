#pragma once

#include "database/store_session.h"
#include "database/tables/chat_message_table.h"

#include <QList>

// The chat list's rows: for every conversation with user messages, the row at its latest
// user date (of the rows at that date, of any type, the one stored first), newest first,
// conversations of one date in the byte order of their ids. One statement: the table is
// grouped once and read once more, whatever the number of conversations.
QList<ChatMessageData> latestUserChats(StoreSession &session);
