#pragma once

#include "database/app_database.h"
#include "database/tables/conversation_table.h"

#include <qcoro/qcorotask.h>

#include <optional>

// One small state row per conversation: whether the backend has no older messages.
class ConversationRepository
{
public:
    explicit ConversationRepository(AppDatabase &database);

    QCoro::Task<std::optional<ConversationData>> getConversation(QString id);
    QCoro::Task<> createOrUpdateConversation(ConversationCompanion companion);
    QCoro::Task<> deleteAll();

private:
    AppDatabase *m_database;
};
