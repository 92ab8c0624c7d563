#pragma once

#include "database/chat_message_with_user.h"
#include "i18n/text_catalog.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// One painted row of a message list: the message with what its neighbours decide (groups by
// sender, the day separator above it) and what the user did to it (expanded text).
struct MessageRow {
    ChatMessageWithUser item;
    bool own = false;
    bool firstOfGroup = false; // the oldest of consecutive messages of one sender
    bool lastOfGroup = false; // the newest of them: the square corner, the avatar, 10 below
    QString separator; // the day separator's label above the bubble; empty when none
    QString time; // "Hm"
    bool expanded = false;

    bool operator==(const MessageRow &) const = default;
};

struct MessageRowTraits {
    static QString key(const MessageRow &row) { return row.item.message.id; }
    static QString accessibleText(const MessageRow &row);
};

// The label of the separator above a message of `date`: "Today" and "Yesterday" by local
// midnight (yesterday's midnight taken as 24 hours before today's, so across a change of
// daylight-saving time the date is written out), else the language's long date.
QString daySeparatorLabel(const QDateTime &date, const QDateTime &now, const TextCatalog &texts);

// The rows of a list in display order (the oldest at the top) from the holder's messages
// (newest first). me: the signed-in user's id.
QList<MessageRow> messageRows(const QList<ChatMessageWithUser> &newestFirst, const QString &me,
                              const QSet<QString> &expanded, const QDateTime &now, const TextCatalog &texts);
