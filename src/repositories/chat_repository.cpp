#include "repositories/chat_repository.h"

#include "database/app_database_managers.h"
#include "database/column_codec.h"
#include "database/conversions.h"
#include "platform/spawn.h"
#include "repositories/latest_user_chats.h"
#include "repositories/repository_error.h"
#include "repositories/repository_log.h"

#include <QSet>

#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr const char *kClass = "ChatRepository";

QString chatTable()
{
    return QLatin1String(ChatMessageTable::kName);
}

QString typeText(ChatMessageType type)
{
    switch (type) {
    case ChatMessageType::user: return QStringLiteral("ChatMessageType.user");
    case ChatMessageType::group: return QStringLiteral("ChatMessageType.group");
    case ChatMessageType::match: return QStringLiteral("ChatMessageType.match");
    }
    return QStringLiteral("ChatMessageType.user");
}

} // namespace

struct ChatRepository::UserChatsState : WatchStream::State {
    StreamListener<QList<LocalChatSummary>> listener;
    QList<QList<ChatMessageData>> queue;
    bool busy = false;
};

ChatRepository::ChatRepository(AppDatabase &database, RepositoryEnvironment environment,
                               std::shared_ptr<MessagesService> service)
    : m_database(&database)
    , m_environment(environment)
    , m_service(service ? std::move(service) : std::make_shared<MessagesService>(environment.storage))
    , m_sources(std::make_shared<SummarySources>(SummarySources{
          ConversationRepository(database), UserRepository(database, environment),
          FriendshipRepository(database, std::make_shared<FriendshipService>(environment.storage), environment)}))
{
}

ChatRepository::~ChatRepository() = default;

WatchStream ChatRepository::watchUserChats(StreamListener<QList<LocalChatSummary>> listener)
{
    auto state = std::make_shared<UserChatsState>();
    state->listener = std::move(listener);
    try {
        std::weak_ptr<UserChatsState> weak = state;
        const AliveCheck alive(m_lifetime);
        const std::shared_ptr<SummarySources> sources = m_sources;
        std::function<QList<ChatMessageData>(StoreSession &)> query = latestUserChats;
        state->live = m_database->watch<QList<ChatMessageData>>(
            {chatTable()}, query,
            [weak, alive, sources](QList<ChatMessageData> rows) {
                const auto locked = weak.lock();
                if (!locked)
                    return;
                locked->queue << rows;
                if (!locked->busy) {
                    locked->busy = true;
                    spawn(processUserChats(weak, alive, sources), QLatin1String(kClass));
                }
            },
            [weak](std::exception_ptr error) {
                const auto locked = weak.lock();
                if (locked && locked->listener.onError)
                    locked->listener.onError(error);
            });
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in watchUserChats"));
    }
    return WatchStream(state);
}

// One result after the other, never two at a time.
QCoro::Task<> ChatRepository::processUserChats(std::weak_ptr<UserChatsState> weak, AliveCheck alive,
                                               std::shared_ptr<SummarySources> sources)
{
    while (true) {
        QList<ChatMessageData> rows;
        {
            const auto state = weak.lock();
            if (!state)
                co_return;
            if (state->queue.isEmpty()) {
                state->busy = false;
                co_return;
            }
            rows = state->queue.takeFirst();
        }
        QList<LocalChatSummary> summaries;
        for (const ChatMessageData &row : std::as_const(rows)) {
            if (!alive || weak.expired())
                co_return;
            try {
                summaries << co_await summaryOf(sources, row);
            } catch (...) {
                repolog::failure(kClass, QStringLiteral("leaving out conversation ") + row.conversation,
                                 std::current_exception());
            }
        }
        const auto state = weak.lock();
        if (!state || !alive)
            co_return;
        if (state->listener.onData)
            state->listener.onData(summaries);
    }
}

QCoro::Task<LocalChatSummary> ChatRepository::summaryOf(std::shared_ptr<SummarySources> sources,
                                                        ChatMessageData message)
{
    const FriendshipData friendship = co_await sources->friendships.getFriendshipById(message.conversation);
    LocalChatSummary summary;
    summary.user = co_await sources->users.getUserById(friendship.user);
    const std::optional<ConversationData> state = co_await sources->conversations.getConversation(message.conversation);
    summary.unreadCount = state ? state->unreadCount : 0;
    summary.message = std::move(message);
    co_return summary;
}

QCoro::Task<QList<LocalChatSummary>> ChatRepository::getUserChats(bool fetch, int skip)
{
    try {
        if (fetch) {
            const MessagesService service(m_environment.storage);
            const QList<ChatSummary> page = co_await service.getUserChats(skip);
            QStringList conversations;
            QList<ChatMessageCompanion> companions;
            for (const ChatSummary &item : page) {
                conversations << item.message.conversation;
                companions << toChatMessageCompanion(item.message);
            }
            co_await m_sources->friendships.getFriendshipsByIds(conversations);
            co_await storeMessages(companions);
        }
        const QList<ChatMessageData> rows = co_await m_database->read(latestUserChats);
        // All at the same time; every one is awaited before the first failure is passed on.
        std::vector<QCoro::Task<LocalChatSummary>> tasks;
        for (const ChatMessageData &row : rows)
            tasks.push_back(summaryOf(m_sources, row));
        QList<LocalChatSummary> summaries;
        std::exception_ptr firstError;
        for (auto &task : tasks) {
            try {
                summaries << co_await task;
            } catch (...) {
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
        if (firstError)
            std::rethrow_exception(firstError);
        co_return summaries;
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getUserChats"));
    }
}

WatchStream ChatRepository::watchRoomMessages(QString conversation, int limit,
                                              StreamListener<QList<ChatMessageWithUser>> listener)
{
    auto state = std::make_shared<WatchStream::State>();
    try {
        const ChatMessageTable messages;
        const UserTable users;
        const QString sql
            = QStringLiteral("SELECT ") + messages.selectList() + QStringLiteral(", ") + users.selectList()
            + QStringLiteral(
                  " FROM \"chat_message\" INNER JOIN \"user\" ON \"user\".\"id\" = \"chat_message\".\"creator\""
                  " WHERE \"chat_message\".\"conversation\" = ?"
                  " ORDER BY \"chat_message\".\"date\" DESC, \"chat_message\".\"id\" DESC LIMIT ?");
        std::function<QList<ChatMessageWithUser>(StoreSession &)> query = [sql, conversation, limit](StoreSession &s) {
            QList<ChatMessageWithUser> result;
            const ChatMessageTable messageTable;
            const UserTable userTable;
            for (const SqlRow &row : s.select(sql, {conversation, qint64(limit)}))
                result.append({messageTable.map(row, QLatin1String(ChatMessageTable::kName)),
                               userTable.map(row, QLatin1String(UserTable::kName))});
            return result;
        };
        state->live = m_database->watch<QList<ChatMessageWithUser>>({chatTable(), QLatin1String(UserTable::kName)},
                                                                    query, listener.onData, listener.onError);
    } catch (...) {
        repolog::failure(kClass, QStringLiteral("Error in watchRoomMessages"), std::current_exception());
        state->ended = true;
        if (listener.onError)
            listener.onError(std::current_exception());
    }
    return WatchStream(state);
}

QCoro::Task<QList<ChatMessageData>>
ChatRepository::getMessagesInRoom(QString conversation, std::optional<QString> cursor, ChatMessageType type)
{
    repolog::debug(kClass, QStringLiteral("Getting messages in room"));
    repolog::debug(kClass, QStringLiteral("Messages type: ") + typeText(type));
    repolog::debug(kClass, QStringLiteral("Cursor: ") + cursor.value_or(QStringLiteral("null")));
    // The page goes on where the watch's order (date, then id, both descending) leaves off:
    // dates are kept to the second, so a bound on the date alone would skip the rest of the
    // cursor's second, and at the conversation's end those rows would never be shown.
    std::optional<std::pair<QDateTime, QString>> before;
    if (cursor) {
        repolog::debug(kClass, QStringLiteral("Searching for cursor message with id: ") + *cursor);
        const QString cursorId = *cursor;
        auto find = [cursorId](StoreSession &s) {
            return s.selectRow(ChatMessageTable(), QStringLiteral("WHERE \"id\" = ?"), {cursorId});
        };
        const std::optional<ChatMessageData> found = co_await m_database->read(std::move(find));
        if (!found) {
            repolog::debug(kClass,
                           QStringLiteral("Cursor message with id ") + *cursor
                               + QStringLiteral(" not found in local database"));
        } else {
            before = std::make_pair(found->date, found->id);
            repolog::debug(kClass,
                           QStringLiteral("Cursor message found: ") + found->id + QStringLiteral(" with date ")
                               + found->date.toString(Qt::ISODate));
            repolog::debug(kClass, QStringLiteral("Query: messages BEFORE ") + found->date.toString(Qt::ISODate));
        }
    }
    auto page = [conversation, before](StoreSession &s) {
        QString clauses = QStringLiteral("WHERE \"conversation\" = ?");
        QList<SqlValue> params{conversation};
        if (before) {
            clauses += QStringLiteral(" AND (\"date\", \"id\") < (?, ?)");
            params << toSqlValue(before->first) << before->second;
        }
        clauses += QStringLiteral(" ORDER BY \"date\" DESC, \"id\" DESC LIMIT ?");
        params << qint64(pageSize);
        return s.selectRows(ChatMessageTable(), clauses, params);
    };
    QList<ChatMessageData> rows = co_await m_database->read(std::move(page));
    repolog::debug(kClass, QStringLiteral("Messages length: %1").arg(rows.size()));
    if (rows.size() >= pageSize)
        co_return rows;

    const std::optional<ConversationData> state = co_await m_sources->conversations.getConversation(conversation);
    if (state && state->hasReachedEnd)
        co_return rows;
    ReadableList<ChatMessage> answer;
    if (type == ChatMessageType::user)
        answer = co_await m_service->getChatMessages(conversation, cursor);
    else if (type == ChatMessageType::match)
        answer = co_await m_service->getMatchMessages(conversation, cursor);
    // The end is a page with nothing in it, not one whose every message was unreadable.
    if (answer.received == 0) {
        ConversationCompanion end;
        end.id = conversation;
        end.hasReachedEnd = true;
        co_await m_sources->conversations.createOrUpdateConversation(std::move(end));
        co_return rows;
    }
    QList<ChatMessageCompanion> companions;
    for (const ChatMessage &message : std::as_const(answer))
        companions << toChatMessageCompanion(message);
    co_await insertMessages(std::move(companions));
    for (const ChatMessage &message : std::as_const(answer))
        rows << toChatMessageData(message);
    co_return rows;
}

QCoro::Task<> ChatRepository::insertMessages(QList<ChatMessageCompanion> companions)
{
    try {
        co_await storeMessages(std::move(companions));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in insertMessages"));
    }
}

QCoro::Task<> ChatRepository::storeMessages(QList<ChatMessageCompanion> companions)
{
    if (companions.isEmpty())
        co_return;
    QStringList creators;
    for (const ChatMessageCompanion &companion : std::as_const(companions))
        if (companion.creator.isPresent())
            creators << companion.creator.value();
    co_await m_sources->users.getUsersByIds(creators);
    const QStringList tables{chatTable()};
    auto batch = [companions](StoreSession &s) {
        for (const ChatMessageCompanion &companion : companions)
            s.insertOrUpdate(companion);
    };
    // The transaction itself wakes every watch over chat_message, once.
    co_await m_database->transaction(tables, std::move(batch));
}

QCoro::Task<qint64> ChatRepository::saveMessage(ChatMessageCompanion companion)
{
    try {
        if (!companion.creator.isPresent() || companion.creator.value().isEmpty())
            throw RepositoryError(QStringLiteral("ChatRepository: a message without creator cannot be stored"));
        try {
            co_await m_sources->users.getUserById(companion.creator.value());
        } catch (...) {
            // Logged there. The creator's row is for showing the message; without it now
            // (offline, the backend failing) the message is kept all the same, not lost.
        }
        // An upsert that updates sets no last insert rowid: the row's own is asked for.
        const QStringList tables{chatTable()};
        auto job = [companion = std::move(companion)](StoreSession &s) {
            s.insertOrUpdate(companion);
            const QList<SqlRow> rows = s.select(QStringLiteral("SELECT rowid FROM \"chat_message\" WHERE \"id\" = ?"),
                                                {companion.id.value()});
            return rows.isEmpty() ? qint64(0) : rows.first().values().first().integer();
        };
        co_return co_await m_database->write(tables, std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in saveMessage"));
    }
}

QCoro::Task<> ChatRepository::saveMessages(QList<ChatMessageCompanion> companions)
{
    try {
        if (companions.isEmpty())
            co_return;
        QStringList creators;
        QSet<QString> seen;
        for (const ChatMessageCompanion &companion : std::as_const(companions)) {
            if (!companion.creator.isPresent() || companion.creator.value().isEmpty())
                throw RepositoryError(QStringLiteral("ChatRepository: a message without creator cannot be stored"));
            if (!seen.contains(companion.creator.value())) {
                seen.insert(companion.creator.value());
                creators << companion.creator.value();
            }
        }
        try {
            // The missing ones in one call; a stale one (rare in a burst) refreshed on its own.
            const QDateTime now = m_environment.now();
            const QList<UserData> stored = co_await m_sources->users.getUsersByIds(creators);
            for (const UserData &user : stored) {
                if (!UserRepository::isFresh(user.lastUpdated, now))
                    co_await m_sources->users.getUserById(user.id);
            }
        } catch (...) {
            // Logged there; as for one message, the rows are kept without their creators' rows.
        }
        const QStringList tables{chatTable()};
        auto batch = [companions = std::move(companions)](StoreSession &s) {
            for (const ChatMessageCompanion &companion : companions)
                s.insertOrUpdate(companion);
        };
        co_await m_database->transaction(tables, std::move(batch));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in saveMessages"));
    }
}

QCoro::Task<qint64> ChatRepository::updateMessageStatus(QString id, ChatMessageStatus status)
{
    const QStringList tables{chatTable()};
    auto job = [id, status](StoreSession &s) {
        ChatMessageCompanion change;
        change.status = status;
        return s.update(change, QStringLiteral("\"id\" = ?"), {id});
    };
    try {
        co_return co_await m_database->write(tables, std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in updateMessageStatus"));
    }
}

QCoro::Task<qint64> ChatRepository::confirmSentMessage(QString temporaryId, QString serverId, QDateTime serverDate)
{
    const QStringList tables{chatTable()};
    // One job: nothing can come between the look for the server's row and the change, and a
    // watch sees the sent row turn confirmed in one step, never gone in between.
    struct Confirmed {
        qint64 changed = 0;
        bool serverRowStored = false;
    };
    auto confirm = [temporaryId, serverId, serverDate](StoreSession &s) -> Confirmed {
        const QString byId = QStringLiteral("\"id\" = ?");
        const std::optional<ChatMessageData> stored
            = s.selectRow(ChatMessageTable(), QStringLiteral("WHERE ") + byId, {serverId});
        if (!stored) {
            ChatMessageCompanion change;
            change.id = serverId;
            change.clientId = std::optional<QString>(temporaryId);
            change.status = ChatMessageStatus::sent;
            change.date = serverDate;
            change.sendState = SendState::confirmed;
            change.sendError = std::optional<QString>();
            return Confirmed{s.update(change, byId, {temporaryId}), false};
        }
        const qint64 dropped = s.deleteWhere(ChatMessageTable(), byId, {temporaryId});
        if (dropped > 0 && !stored->clientId) {
            ChatMessageCompanion key;
            key.clientId = std::optional<QString>(temporaryId);
            s.update(key, byId, {serverId});
        }
        return Confirmed{dropped, true};
    };
    try {
        const Confirmed confirmed = co_await m_database->write(tables, std::move(confirm));
        if (confirmed.serverRowStored) {
            repolog::debug(kClass,
                           QStringLiteral("Message with server ID ") + serverId
                               + QStringLiteral(" already exists, deleting temporary ") + temporaryId);
        }
        co_return confirmed.changed;
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in confirmSentMessage"));
    }
}

QCoro::Task<qint64> ChatRepository::markMessageSent(QString id)
{
    const QStringList tables{chatTable()};
    // Only from pending: a confirmation or a refusal that came first stays.
    auto job = [id](StoreSession &s) {
        ChatMessageCompanion change;
        change.sendState = SendState::sent;
        return s.update(change, QStringLiteral("\"id\" = ? AND \"send_state\" = ?"),
                        {id, toSqlValue(SendState::pending)});
    };
    try {
        co_return co_await m_database->write(tables, std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in markMessageSent"));
    }
}

QCoro::Task<qint64> ChatRepository::markMessageFailed(QString id, QString reason)
{
    const QStringList tables{chatTable()};
    // A confirmed row is the server's: a late refusal of a copy does not undo it.
    auto job = [id, reason](StoreSession &s) {
        ChatMessageCompanion change;
        change.sendState = SendState::failed;
        change.sendError = std::optional<QString>(reason);
        return s.update(change, QStringLiteral("\"id\" = ? AND \"send_state\" IN (?, ?)"),
                        {id, toSqlValue(SendState::pending), toSqlValue(SendState::sent)});
    };
    try {
        co_return co_await m_database->write(tables, std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in markMessageFailed"));
    }
}

QCoro::Task<qint64> ChatRepository::removeFailedMessage(QString id)
{
    const QStringList tables{chatTable()};
    auto job = [id](StoreSession &s) {
        return s.deleteWhere(ChatMessageTable(), QStringLiteral("\"id\" = ? AND \"send_state\" = ?"),
                             {id, toSqlValue(SendState::failed)});
    };
    try {
        co_return co_await m_database->write(tables, std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in removeFailedMessage"));
    }
}

QCoro::Task<QList<ChatMessageData>> ChatRepository::getPendingMessages()
{
    auto job = [](StoreSession &s) {
        return s.selectRows(ChatMessageTable(),
                            QStringLiteral("WHERE \"send_state\" IN (?, ?) ORDER BY \"date\" DESC, rowid DESC"),
                            {toSqlValue(SendState::pending), toSqlValue(SendState::sent)});
    };
    try {
        co_return co_await m_database->read(std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getPendingMessages"));
    }
}

QCoro::Task<std::optional<QDateTime>> ChatRepository::catchUpStart()
{
    // A row not confirmed carries the time it was typed here; starting after it would skip
    // what others sent while we were away.
    auto newest = [](StoreSession &s) {
        return s.selectRow(ChatMessageTable(),
                           QStringLiteral("WHERE \"send_state\" = ? ORDER BY \"date\" DESC LIMIT 1"),
                           {toSqlValue(SendState::confirmed)});
    };
    try {
        const std::optional<ChatMessageData> latest = co_await m_database->read(std::move(newest));
        if (!latest)
            co_return std::nullopt;
        co_return latest->date;
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in syncMessagesFromLatest"));
    }
}

QCoro::Task<> ChatRepository::syncMessagesFromLatest()
{
    const std::optional<QDateTime> start = co_await catchUpStart();
    co_await syncMessagesFrom(start);
}

QCoro::Task<> ChatRepository::syncMessagesFrom(std::optional<QDateTime> start)
{
    if (!start)
        co_return;
    try {
        co_await syncPage(*start, m_service->syncMessagesFrom(start->toUTC()), RestPages::inTheBackground,
                          std::nullopt);
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in syncMessagesFromLatest"));
    }
}

QCoro::Task<> ChatRepository::syncMessagesThrough(QDateTime start, QPointer<const QObject> owner)
{
    try {
        co_await syncPage(start, m_service->syncMessagesFrom(start.toUTC()), RestPages::awaited, owner);
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in syncMessagesThrough"));
    }
}

namespace {

// A page of the catch-up as the next request and the store need it.
struct SyncedPage {
    QList<ChatMessageCompanion> companions;
    QDateTime next; // where the page after it starts
    bool full = false;
};

SyncedPage readSyncedPage(const QDateTime &from, const ReadableList<ChatMessage> &answer)
{
    SyncedPage page;
    // The next pass goes on after this page, not after the newest stored row: messages that
    // arrive live meanwhile are newer than the rest of the backlog.
    page.next = from;
    page.companions.reserve(answer.size());
    for (const ChatMessage &message : answer) {
        if (message.date > page.next)
            page.next = message.date;
        page.companions << toChatMessageCompanion(message);
    }
    // Counted as they came: a full page that lost an unreadable message still has a next one.
    page.full = answer.received == ChatRepository::pageSize;
    return page;
}

// Fetched pages waiting for the store, past which no further page is asked for.
constexpr qsizetype kMostWaitingMessages = 20 * ChatRepository::pageSize;

using PageFetch = QCoro::Task<ReadableList<ChatMessage>>;

// The request for the page after this one, when this one says there is more. A full page with
// nothing newer than asked for would be asked for again for ever: it ends the catch-up.
std::optional<PageFetch> askAfter(const MessagesService &service, const SyncedPage &page, const QDateTime &from)
{
    if (!page.full)
        return std::nullopt;
    if (page.next > from)
        return service.syncMessagesFrom(page.next.toUTC());
    repolog::failure(kClass, QStringLiteral("Error in syncMessagesFromLatest"),
                     std::make_exception_ptr(RepositoryError(QStringLiteral("a full page with nothing newer"))));
    return std::nullopt;
}

} // namespace

QCoro::Task<> ChatRepository::syncPage(QDateTime from, QCoro::Task<ReadableList<ChatMessage>> fetching, RestPages rest,
                                       std::optional<QPointer<const QObject>> owner)
{
    const AliveCheck alive(m_lifetime);
    const ReadableList<ChatMessage> answer = co_await std::move(fetching);
    if (!alive)
        co_return;
    SyncedPage page = readSyncedPage(from, answer);
    // The pages come one after the other, each a round trip: the next one is on its way while
    // this one is stored. If storing fails it is dropped unread, so no later page is stored
    // after a gap (the next catch-up starts from the newest stored row).
    std::optional<PageFetch> ahead = askAfter(*m_service, page, from);
    co_await storeMessages(std::move(page.companions));
    if (!alive)
        co_return;
    if (ahead) {
        if (rest == RestPages::awaited)
            co_await storeRest(page.next, std::move(*ahead), owner);
        else
            spawn(syncRest(page.next, std::move(*ahead)), QLatin1String(kClass));
        co_return;
    }
    if (page.full)
        co_return;
    co_await m_environment.storage->write(QLatin1String(securekeys::lastSyncDate), QString());
}

// The pages after the first in the background: a failure reaches no caller; it is only
// recorded.
QCoro::Task<> ChatRepository::syncRest(QDateTime from, QCoro::Task<ReadableList<ChatMessage>> fetching)
{
    try {
        co_await storeRest(std::move(from), std::move(fetching), std::nullopt);
    } catch (...) {
        repolog::failure(kClass, QStringLiteral("Error in syncMessagesFromLatest"), std::current_exception());
    }
}

// The pages after the first: each is asked for as soon as the one before it has come, and
// what came while the store was busy is stored together, in the order it came, in one
// transaction. A store that fails ends the catch-up there: nothing fetched after it is
// stored, so no gap is left behind the newest stored row.
QCoro::Task<> ChatRepository::storeRest(QDateTime from, QCoro::Task<ReadableList<ChatMessage>> fetching,
                                        std::optional<QPointer<const QObject>> owner)
{
    const AliveCheck alive(m_lifetime);
    std::optional<PageFetch> inFlight(std::move(fetching));
    QList<ChatMessageCompanion> waiting;
    std::optional<QCoro::Task<>> storing;
    bool finished = false;
    // A page that cannot be had ends the fetching; what came before it is still stored.
    std::exception_ptr fetchFailure;
    while (inFlight) {
        ReadableList<ChatMessage> answer;
        try {
            answer = co_await std::move(*inFlight);
        } catch (...) {
            fetchFailure = std::current_exception();
        }
        inFlight.reset();
        if (!alive)
            co_return;
        if (fetchFailure)
            break;
        if (owner && !*owner) {
            waiting.clear();
            break;
        }
        SyncedPage page = readSyncedPage(from, answer);
        inFlight = askAfter(*m_service, page, from);
        finished = !page.full;
        from = page.next;
        waiting << std::move(page.companions);
        // A finished store gives its outcome before the next one starts; a store that
        // falls behind holds the fetching back.
        if (storing && (storing->isReady() || waiting.size() >= kMostWaitingMessages)) {
            co_await std::move(*storing);
            storing.reset();
            if (!alive)
                co_return;
        }
        if (!storing && !waiting.isEmpty())
            storing.emplace(storeMessages(std::exchange(waiting, {})));
    }
    while (storing) {
        co_await std::move(*storing);
        storing.reset();
        if (!alive)
            co_return;
        if (!waiting.isEmpty())
            storing.emplace(storeMessages(std::exchange(waiting, {})));
    }
    if (fetchFailure)
        std::rethrow_exception(fetchFailure);
    if (finished)
        co_await m_environment.storage->write(QLatin1String(securekeys::lastSyncDate), QString());
}

QCoro::Task<qint64> ChatRepository::deleteAll()
{
    co_return co_await AppDatabaseManagers(*m_database).chatMessage().deleteAll();
}
