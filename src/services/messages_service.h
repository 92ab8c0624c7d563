#pragma once

#include "models/chat_message.h"
#include "models/chat_summary.h"
#include "services/rest_client.h"

#include <QDateTime>

#include <optional>

// Pages of chat messages, the catch-up since a time and the conversation list.
class MessagesService
{
public:
    // The storage defaults to the one registered in serviceLocator().
    explicit MessagesService(std::shared_ptr<SecureStorage> storage = secureStorage());

    // The pages keep the number of messages that came (`received`), unreadable ones included,
    // by which their callers tell a full page from the last.
    // GET /messages/match?match=[&cursor=]. Style: pass.
    QCoro::Task<ReadableList<ChatMessage>> getMatchMessages(QString matchId, std::optional<QString> cursor = {}) const;
    // POST /messages/chat {"conversation"[, "cursor"]}. Style: wrap (ServiceFailure).
    QCoro::Task<ReadableList<ChatMessage>> getChatMessages(QString conversation,
                                                           std::optional<QString> cursor = {}) const;
    // GET /messages/sync-from?date=<ISO-8601>. A failure with a reply becomes a
    // ServiceFailure carrying the reply's "message"; others pass unchanged.
    QCoro::Task<ReadableList<ChatMessage>> syncMessagesFrom(QDateTime date) const;
    // GET /messages/users?skip=. Style: argument error (ServiceArgumentError).
    QCoro::Task<QList<ChatSummary>> getUserChats(int skip) const;

private:
    ServiceClients m_clients;
};
