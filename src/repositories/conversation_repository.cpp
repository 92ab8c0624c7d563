/*
 * Reads, writes and clears the conversation state rows, each as one awaited call on the database.
 * A failure is reported through repolog and still reaches the caller as an exception, so an empty
 * optional from a read means only that no row has that id.
 */
#include "repositories/conversation_repository.h"

#include "repositories/repository_log.h"

namespace {
constexpr const char *kClass = "ConversationRepository";
}

ConversationRepository::ConversationRepository(AppDatabase &database)
    : m_database(&database)
{
}

QCoro::Task<std::optional<ConversationData>> ConversationRepository::getConversation(QString id)
{
    // The id is captured by value, so the job holds its own copy and doesn't depend on this
    // coroutine's parameter.
    auto job
        = [id](StoreSession &s) { return s.selectRow(ConversationTable(), QStringLiteral("WHERE \"id\" = ?"), {id}); };
    try {
        co_return co_await m_database->read(std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in get conversation state"));
    }
}

QCoro::Task<> ConversationRepository::createOrUpdateConversation(ConversationCompanion companion)
{
    try {
        co_await m_database->insertOrUpdate(std::move(companion));
    } catch (...) {
        // This call only reports, so the throw below is needed: without it a failed write would
        // look like a success.
        repolog::failure(kClass, QStringLiteral("Error in create or update conversation state"),
                         std::current_exception());
        throw;
    }
}

QCoro::Task<> ConversationRepository::deleteAll()
{
    const QStringList tables{QLatin1String(ConversationTable::kName)};
    auto job = [](StoreSession &s) { return s.deleteAll(ConversationTable()); };
    try {
        co_await m_database->write(tables, std::move(job));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in delete conversations"));
    }
}
