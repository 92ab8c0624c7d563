#pragma once

#include "database/app_database.h"
#include "repositories/chat_repository.h"
#include "repositories/conversation_repository.h"
#include "repositories/friendship_repository.h"
#include "repositories/game_repository.h"
#include "repositories/match_repository.h"
#include "repositories/notification_repository.h"
#include "repositories/repository_environment.h"
#include "repositories/user_repository.h"

#include <qcoro/qcorotask.h>

#include <memory>

// The one entry to the local store on a thread: its AppDatabase and one instance of
// each repository over it. Nobody else builds a repository or the database.
class RepositoryHub
{
public:
    // This thread's hub, built on the first call over AppDatabase::instance() and the
    // registered secure store; a failure to build it leaves the slot empty.
    static RepositoryHub &instance();
    // A hub over a database and environment of the caller's choosing (tests, tools).
    static std::unique_ptr<RepositoryHub> create(AppDatabase &database, RepositoryEnvironment environment);

    RepositoryHub(AppDatabase &database, RepositoryEnvironment environment);
    RepositoryHub(const RepositoryHub &) = delete;
    RepositoryHub &operator=(const RepositoryHub &) = delete;

    AppDatabase &database() { return *m_database; }
    ChatRepository &chatRepository() { return m_chatRepository; }
    ConversationRepository &conversationRepository() { return m_conversationRepository; }
    FriendshipRepository &friendshipRepository() { return m_friendshipRepository; }
    GameRepository &gameRepository() { return m_gameRepository; }
    MatchRepository &matchRepository() { return m_matchRepository; }
    UserRepository &userRepository() { return m_userRepository; }
    NotificationRepository &notificationRepository() { return m_notificationRepository; }

    // Empties chat messages, conversations, friendships, games, matches, users and
    // notifications in one transaction: all of them or, on a failure (passed on),
    // none, so the next account never sees a half-wiped store. The attachment and
    // notifications_config tables are kept.
    QCoro::Task<> clearAll();

private:
    AppDatabase *m_database;
    ChatRepository m_chatRepository;
    ConversationRepository m_conversationRepository;
    FriendshipRepository m_friendshipRepository;
    GameRepository m_gameRepository;
    MatchRepository m_matchRepository;
    UserRepository m_userRepository;
    NotificationRepository m_notificationRepository;
};
