/*
 * Converts chat summaries into display rows, one for each and in the same order, with the unread
 * and own-message flags, the state in words and the time label. The caller may pass a label cache,
 * which it has to empty when the day or the language changes, as the key holds neither.
 */
#include "screens/chat/conversation_rows.h"

#include "blocs/chat/user_chats_bloc.h"
#include "components/feedback/server_error_text.h"
#include "i18n/date_patterns.h"
#include "i18n/text_catalog.h"

QString ConversationRows::accessibleText(const ConversationRow &row)
{
    // Bounds what a screen reader is given: of a message of 5000 characters, the first 200.
    QString text = row.summary.user.name + QStringLiteral(", ") + row.time + QStringLiteral(": ")
        + row.summary.message.content.left(200);
    if (!row.state.isEmpty())
        text += QStringLiteral(", ") + row.state;
    return text;
}

namespace {

// The dot and the ticks in words, for a screen reader.
QString stateText(const ConversationRow &row, const TextCatalog &texts)
{
    // The order of the tests decides: an unread row says so and nothing else, and a partner's
    // message that is not unread has no state.
    if (row.unread)
        return texts.chat().unread();
    if (!row.mine)
        return {};
    if (row.summary.message.sendState == SendState::failed)
        return texts.chat().notSent(serverErrorText(row.summary.message.sendError.value_or(QString()), texts));
    // Neither failed nor confirmed means still on its way. The status below is looked at only for
    // a confirmed message.
    if (row.summary.message.sendState != SendState::confirmed)
        return {};
    switch (row.summary.message.status) {
    case ChatMessageStatus::sent: return texts.chat().sent();
    case ChatMessageStatus::delivered: return texts.chat().delivered();
    case ChatMessageStatus::read: return texts.chat().read();
    case ChatMessageStatus::deleted: return {};
    }
    return {};
}

} // namespace

QString conversationTime(const QDateTime &date, const QDateTime &now, AppLocale language)
{
    // Both dates are compared in local time: at UTC+2, a message of 23:30 UTC counts for the next
    // day, at 01:30.
    const QDateTime local = date.toLocalTime();
    if (local.date() == now.toLocalTime().date())
        return formatDatePattern(local, u"jm", language);
    return formatDatePattern(local, u"dd/MM", language);
}

QList<ConversationRow> conversationRows(const QList<LocalChatSummary> &chats, const QDateTime &now,
                                        const TextCatalog &texts, QHash<qint64, QString> *times)
{
    QList<ConversationRow> rows;
    rows.reserve(chats.size());
    for (const LocalChatSummary &summary : chats) {
        ConversationRow row;
        row.summary = summary;
        row.unread = isUnreadChat(summary);
        // A chat has two sides, so a message not created by the partner is mine.
        row.mine = summary.message.creator != summary.user.id;
        // stateText() reads unread and mine, so both must be set before this call.
        row.state = stateText(row, texts);
        const qint64 second = summary.message.date.toSecsSinceEpoch();
        // Without a cache this is a default iterator, which must not be compared; the test of
        // times in the next condition comes first for that reason.
        const auto known = times ? times->constFind(second) : QHash<qint64, QString>::const_iterator();
        if (times && known != times->cend()) {
            row.time = *known;
        } else {
            row.time = conversationTime(summary.message.date, now, texts.language());
            if (times)
                times->insert(second, row.time);
        }
        rows.append(std::move(row));
    }
    return rows;
}
