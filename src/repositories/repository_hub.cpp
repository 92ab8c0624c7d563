/*
 * Ties one database and one environment to a full set of repositories, with a separate set per
 * thread. instance() builds the calling thread's set through create() on first use and returns the
 * same one afterwards. clearAll() goes past the repositories and works directly on the database
 * beneath them.
 */
#include "repositories/repository_hub.h"

#include "repositories/repository_log.h"

namespace {
constexpr const char *kClass = "RepositoryHub";
}

RepositoryHub &RepositoryHub::instance()
{
    // Each thread has its own slot, so the null check needs no lock. If create() throws, the slot
    // stays null and the next call tries again.
    thread_local std::unique_ptr<RepositoryHub> slot;
    if (!slot)
        slot = create(AppDatabase::instance(), RepositoryEnvironment::standard());
    return *slot;
}

std::unique_ptr<RepositoryHub> RepositoryHub::create(AppDatabase &database, RepositoryEnvironment environment)
{
    return std::make_unique<RepositoryHub>(database, std::move(environment));
}

// environment is passed on without a move because later members still need its store and clock.
RepositoryHub::RepositoryHub(AppDatabase &database, RepositoryEnvironment environment)
    : m_database(&database)
    , m_chatRepository(database, environment)
    , m_conversationRepository(database)
    , m_friendshipRepository(database, std::make_shared<FriendshipService>(environment.storage), environment)
    , m_gameRepository(database, std::make_shared<GamesService>(environment.storage), environment)
    , m_matchRepository(database, environment)
    , m_userRepository(database, environment)
    , m_notificationRepository(database, environment)
{
}

QCoro::Task<> RepositoryHub::clearAll()
{
    // This list and the deletions in wipe name the same seven tables; keep the two in step.
    const QStringList tables{QLatin1String(ChatMessageTable::kName), QLatin1String(ConversationTable::kName),
                             QLatin1String(FriendshipTable::kName),  QLatin1String(GameTable::kName),
                             QLatin1String(MatchTable::kName),       QLatin1String(UserTable::kName),
                             QLatin1String(NotificationTable::kName)};
    auto wipe = [](StoreSession &s) {
        s.deleteAll(ChatMessageTable());
        s.deleteAll(ConversationTable());
        s.deleteAll(FriendshipTable());
        s.deleteAll(GameTable());
        s.deleteAll(MatchTable());
        s.deleteAll(UserTable());
        s.deleteAll(NotificationTable());
    };
    try {
        co_await m_database->transaction(tables, std::move(wipe));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in clearAll"));
    }
}
