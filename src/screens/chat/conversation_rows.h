#pragma once

#include "components/lists/keyed_list_model.h"
#include "database/local_chat_summary.h"
#include "i18n/app_locale.h"
#include "i18n/text_catalog.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// One conversation as the list shows it: its summary, whether it looks unread, and the time
// label worked out once for the day it was built on.
struct ConversationRow {
    LocalChatSummary summary;
    bool unread = false;
    bool mine = false; // the latest message is the signed-in user's
    QString time;
    QString state; // what the dot or the tick shows, in words; empty when they show nothing

    bool operator==(const ConversationRow &) const = default;
};

struct ConversationRows {
    static QString key(const ConversationRow &row) { return row.summary.message.conversation; }
    static QString accessibleText(const ConversationRow &row);
};
using ConversationListModel = KeyedListModel<ConversationRow, ConversationRows>;

// The latest message's time: the short time when it is of today (local calendar day), else "dd/MM".
QString conversationTime(const QDateTime &date, const QDateTime &now, AppLocale language);
// The holder's conversations as rows, in its order (newest latest message first). times keeps
// the labels already made for this day and language, by the message's time in seconds.
QList<ConversationRow> conversationRows(const QList<LocalChatSummary> &chats, const QDateTime &now,
                                        const TextCatalog &texts, QHash<qint64, QString> *times = nullptr);
