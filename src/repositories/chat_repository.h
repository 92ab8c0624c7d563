#pragma once

#include "database/app_database.h"
#include "database/chat_message_with_user.h"
#include "database/local_chat_summary.h"
#include "database/tables/chat_message_table.h"
#include "platform/alive_check.h"
#include "repositories/conversation_repository.h"
#include "repositories/friendship_repository.h"
#include "repositories/repository_environment.h"
#include "repositories/user_repository.h"
#include "repositories/watch_stream.h"
#include "services/messages_service.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The chat messages of the local store: live lists of user chats and of one
// conversation, older messages paged in from the backend, and the writes of the
// realtime service (pending messages, confirmations, status changes, catch-up).
class ChatRepository
{
public:
    static constexpr int pageSize = 50;

    // service: the messages service for paging and catch-up; null builds one.
    ChatRepository(AppDatabase &database, RepositoryEnvironment environment,
                   std::shared_ptr<MessagesService> service = nullptr);
    ~ChatRepository();
    ChatRepository(const ChatRepository &) = delete;
    ChatRepository &operator=(const ChatRepository &) = delete;

    // The user chats, newest first, again after every change of chat_message. A chat
    // whose friendship or user cannot be had is left out (and logged).
    WatchStream watchUserChats(StreamListener<QList<LocalChatSummary>> listener);
    // fetch: first the backend's page at skip; then every stored user chat.
    QCoro::Task<QList<LocalChatSummary>> getUserChats(bool fetch, int skip);
    // The newest `limit` messages of a conversation with their creators, newest first.
    WatchStream watchRoomMessages(QString conversation, int limit, StreamListener<QList<ChatMessageWithUser>> listener);
    // 50 stored messages older than the cursor; a short page is topped up from the
    // backend until it reports the end of the history.
    QCoro::Task<QList<ChatMessageData>> getMessagesInRoom(QString conversation, std::optional<QString> cursor,
                                                          ChatMessageType type);
    QCoro::Task<> insertMessages(QList<ChatMessageCompanion> companions);
    // Makes sure of the creator's user row first (a failure there is logged and the message
    // stored all the same); a record without creator is refused.
    QCoro::Task<qint64> saveMessage(ChatMessageCompanion companion);
    // Messages that came together, in one transaction in the given order: one look at
    // their distinct creators first (the missing fetched in one call, the stale refreshed;
    // a failure there is logged and the messages stored all
    // the same), one wake-up of each watch. A record without creator fails the batch.
    QCoro::Task<> saveMessages(QList<ChatMessageCompanion> companions);
    QCoro::Task<qint64> updateMessageStatus(QString id, ChatMessageStatus status);
    // In one write: the sent row takes the server's id and date and is confirmed, keeping the
    // client's id as its key; when the server's row is stored already, that row takes the
    // client's id as its key and the sent one goes. 0 when neither is stored.
    QCoro::Task<qint64> confirmSentMessage(QString temporaryId, QString serverId, QDateTime serverDate);
    // The server has the message (its acknowledgement came): a pending row becomes sent.
    QCoro::Task<qint64> markMessageSent(QString id);
    // The server refused the message for `reason` (its error code): the row is failed, is
    // sent no more and waits for the user to remove it.
    QCoro::Task<qint64> markMessageFailed(QString id, QString reason);
    // Removes a message the server refused; no other row. 0 when there is none.
    QCoro::Task<qint64> removeFailedMessage(QString id);
    // Not confirmed and not refused (pending or sent), newest first (rows of one second: the
    // last typed first).
    QCoro::Task<QList<ChatMessageData>> getPendingMessages();
    // Where a catch-up starts: the date of the newest message the server has confirmed,
    // none when the store holds no confirmed message.
    QCoro::Task<std::optional<QDateTime>> catchUpStart();
    // Fetches what the server holds after the newest message it has confirmed, in
    // pages of 50; a full page starts the next pass, after that page, without waiting for it.
    QCoro::Task<> syncMessagesFromLatest();
    // The same from a start taken earlier with catchUpStart (none: nothing to catch up from).
    QCoro::Task<> syncMessagesFrom(std::optional<QDateTime> start);
    // Every page after start, ending once the last one is stored; fails when a page cannot
    // be had or stored (what came before it is stored), so the caller can ask again. Once
    // owner is gone (whoever wanted the pages has stopped) it ends at the next page, that
    // page and the rest not stored.
    QCoro::Task<> syncMessagesThrough(QDateTime start, QPointer<const QObject> owner);
    QCoro::Task<qint64> deleteAll();

    ConversationRepository &conversations() { return m_sources->conversations; }
    UserRepository &users() { return m_sources->users; }
    FriendshipRepository &friendships() { return m_sources->friendships; }

private:
    QCoro::Task<> storeMessages(QList<ChatMessageCompanion> companions);
    // The first page, whose fetch has started: the next page is asked for while this one is
    // stored; the rest follow in the background, or before it ends when awaited.
    enum class RestPages { inTheBackground, awaited };
    // owner: as for syncMessagesThrough; none when the rest goes on regardless.
    QCoro::Task<> syncPage(QDateTime from, QCoro::Task<ReadableList<ChatMessage>> fetching, RestPages rest,
                           std::optional<QPointer<const QObject>> owner);
    QCoro::Task<> syncRest(QDateTime from, QCoro::Task<ReadableList<ChatMessage>> fetching);
    QCoro::Task<> storeRest(QDateTime from, QCoro::Task<ReadableList<ChatMessage>> fetching,
                            std::optional<QPointer<const QObject>> owner);
    // What a chat summary is built from. Shared with the user-chats watch's work, which
    // runs on its own and may still be under way when this repository goes.
    struct SummarySources {
        ConversationRepository conversations;
        UserRepository users;
        FriendshipRepository friendships;
    };
    static QCoro::Task<LocalChatSummary> summaryOf(std::shared_ptr<SummarySources> sources, ChatMessageData message);
    struct UserChatsState;
    static QCoro::Task<> processUserChats(std::weak_ptr<UserChatsState> state, AliveCheck alive,
                                          std::shared_ptr<SummarySources> sources);

    AppDatabase *m_database;
    RepositoryEnvironment m_environment;
    std::shared_ptr<MessagesService> m_service;
    std::shared_ptr<SummarySources> m_sources;
    // Lets a catch-up pass started without waiting find out that we are gone.
    Lifetime m_lifetime;
};
