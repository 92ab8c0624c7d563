#pragma once

#include "blocs/common/bloc_status.h"
#include "database/local_chat_summary.h"
#include "platform/bloc.h"

#include <QList>

#include <functional>

class ChatRepository;

// The signed-in user's conversations.
struct UserChatsState {
    // A fetch that finds fewer conversations than this in the store has reached the end.
    static constexpr int pageSize = 30;

    BlocStatus status = BlocStatus::initial; // success only through a completed fetch
    QList<LocalChatSummary> chats; // as the store's watch gives them, newest latest message first
    bool hasReachedMax = false;
    int unreadChats = 0; // conversations whose latest message is the partner's and unread

    bool operator==(const UserChatsState &) const = default;
};

// Loads the next page of conversations; its flag is not used.
struct UserChatsLoadMoreEvent {
    bool refresh = true;
};
// Starts (or restarts) the live watch of the stored conversations.
struct UserChatsWatchEvent {};
// Back to the initial status (sign-out); the watch goes on and the unread count is kept.
struct UserChatsResetEvent {};

// The latest message is the partner's and has not been read yet: one the signed-in user wrote
// last is never unread, whatever came before it.
bool isUnreadChat(const LocalChatSummary &summary);
int countUnreadChats(const QList<LocalChatSummary> &chats);

class UserChatsBloc final : public Bloc<UserChatsState>
{
public:
    using RepositorySource = std::function<ChatRepository &()>;

    // Without a source it uses the thread's RepositoryHub, made at the first event that needs it.
    explicit UserChatsBloc(RepositorySource repository = {}, UserChatsState initial = {});

private:
    QCoro::Task<> onLoadMore(UserChatsLoadMoreEvent event, Emitter out);
    void onWatch(UserChatsWatchEvent event, Emitter out);
    void onReset(UserChatsResetEvent event, Emitter out);

    RepositorySource m_repository;
};
