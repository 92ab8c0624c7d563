#pragma once

#include "components/lists/keyed_list_model_base.h"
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
    QString failure; // "Not sent: <the server's reason>" on an own message the server refused

    // The message's key in the list: the id the client gave it, which outlives the server's
    // confirmation, else its id.
    QString key() const { return item.message.clientId.value_or(item.message.id); }

    bool operator==(const MessageRow &) const = default;
};

// The status mark an own bubble shows: a clock until the server confirms the message, then one
// check (sent), two (delivered) or two blue ones (read); nothing on a deleted message; an
// error mark on a message the server refused.
enum class MessageTick { none, clock, sent, delivered, read, failed };
MessageTick tickOf(const ChatMessageData &message);

struct MessageRowTraits {
    // The tick an own row shows as its name ("clock", "sent", "delivered", "read", "failed";
    // empty on a received row), for tests and automation that cannot look at the painted icon.
    static constexpr int tickRole = KeyedListModelBase::FirstRowRole;

    static QString key(const MessageRow &row) { return row.key(); }
    static QString accessibleText(const MessageRow &row);
    static QList<int> roles() { return {tickRole}; }
    static QVariant data(const MessageRow &row, int role);
    static QHash<int, QByteArray> roleNames() { return {{tickRole, "tick"}}; }
};

// The label of the separator above a message of `date`: "Today" and "Yesterday" by local
// midnight (yesterday's midnight taken as 24 hours before today's, so across a change of
// daylight-saving time the date is written out), else the language's long date.
QString daySeparatorLabel(const QDateTime &date, const QDateTime &now, const TextCatalog &texts);

// The rows of a list in display order (the oldest at the top) from the holder's messages
// (newest first). me: the signed-in user's id.
QList<MessageRow> messageRows(const QList<ChatMessageWithUser> &newestFirst, const QString &me,
                              const QSet<QString> &expanded, const QDateTime &now, const TextCatalog &texts);
