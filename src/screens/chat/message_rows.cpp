/*
 * Turns the holder's messages, newest first, into display rows, oldest first, and gives each row
 * its spoken text, its tick and its separator label. messageRows does the main work in one pass,
 * comparing every message with its neighbours for sender groups and day changes, and asks
 * daySeparatorLabel for the wording. tickOf reduces a message's send state and status to one mark,
 * which data hands out by name. Nothing is kept between calls, so a new clock, language or set of
 * expanded keys shows only once the rows are built again.
 */
#include "screens/chat/message_rows.h"

#include "components/feedback/server_error_text.h"
#include "components/text/display_text.h"
#include "i18n/date_patterns.h"

QString MessageRowTraits::accessibleText(const MessageRow &row)
{
    const QString sender = row.own ? QString() : displayText(row.item.user.name) + QStringLiteral(": ");
    const QString failure = row.failure.isEmpty() ? QString() : QStringLiteral(", ") + row.failure;
    return sender + displayText(row.item.message.content) + QStringLiteral(", ") + row.time + failure;
}

MessageTick tickOf(const ChatMessageData &message)
{
    // The local send state decides first, and only a confirmed message falls through to the
    // server's status. A message still pending shows the clock even if its status field already
    // says delivered.
    switch (message.sendState) {
    case SendState::pending:
    case SendState::sent: return MessageTick::clock;
    case SendState::failed: return MessageTick::failed;
    case SendState::confirmed: break;
    }
    switch (message.status) {
    case ChatMessageStatus::sent: return MessageTick::sent;
    case ChatMessageStatus::delivered: return MessageTick::delivered;
    case ChatMessageStatus::read: return MessageTick::read;
    case ChatMessageStatus::deleted: return MessageTick::none;
    }
    return MessageTick::none;
}

QVariant MessageRowTraits::data(const MessageRow &row, int role)
{
    if (role != tickRole)
        return {};
    // A received row answers with an empty string, not the invalid QVariant that stands for an
    // unknown role. An own deleted message ends the same way below.
    if (!row.own)
        return QString();
    switch (tickOf(row.item.message)) {
    case MessageTick::clock: return QStringLiteral("clock");
    case MessageTick::sent: return QStringLiteral("sent");
    case MessageTick::delivered: return QStringLiteral("delivered");
    case MessageTick::read: return QStringLiteral("read");
    case MessageTick::failed: return QStringLiteral("failed");
    case MessageTick::none: break;
    }
    return QString();
}

QString daySeparatorLabel(const QDateTime &date, const QDateTime &now, const TextCatalog &texts)
{
    // Both dates are cut to local midnight so that calendar days are compared, not elapsed time: a
    // message of 23:50 seen at 00:10 is labelled yesterday's, though only 20 minutes old.
    const QDateTime today(now.toLocalTime().date(), QTime(0, 0));
    const QDateTime yesterday = today.addSecs(-24 * 3600);
    const QDateTime day(date.toLocalTime().date(), QTime(0, 0));
    if (day == today)
        return texts.chat().today();
    if (day == yesterday)
        return texts.chat().yesterday();
    return formatDatePattern(date, u"yMMMMd", texts.language());
}

QList<MessageRow> messageRows(const QList<ChatMessageWithUser> &newestFirst, const QString &me,
                              const QSet<QString> &expanded, const QDateTime &now, const TextCatalog &texts)
{
    const qsizetype n = newestFirst.size();
    QList<MessageRow> rows;
    rows.reserve(n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        const ChatMessageWithUser &item = newestFirst.at(i);
        const QString &creator = item.message.creator;
        MessageRow row;
        row.item = item;
        row.own = creator == me;
        // The older neighbour is at i + 1 and the newer at i - 1, and the end tests come first to
        // keep at() in range. With creators A, A, B newest first, B is both first and last of its
        // group, the older A is first and the newer A last.
        row.firstOfGroup = i == n - 1 || newestFirst.at(i + 1).message.creator != creator;
        row.lastOfGroup = i == 0 || newestFirst.at(i - 1).message.creator != creator;
        const QDate day = item.message.date.toLocalTime().date();
        // The oldest loaded message gets a separator whatever its day, since nothing older is
        // there to compare with. Once an older page of the same day is loaded, the label moves up
        // to that day's new oldest row.
        if (i == n - 1 || newestFirst.at(i + 1).message.date.toLocalTime().date() != day)
            row.separator = daySeparatorLabel(item.message.date, now, texts);
        row.time = formatDatePattern(item.message.date, u"Hm", texts.language());
        row.expanded = expanded.contains(row.key());
        if (row.own && item.message.sendState == SendState::failed)
            row.failure = texts.chat().notSent(serverErrorText(item.message.sendError.value_or(QString()), texts));
        rows.append(std::move(row));
    }
    return rows;
}
