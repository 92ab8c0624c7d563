#pragma once

#include "blocs/common/bloc_status.h"
#include "database/chat_message_with_user.h"
#include "platform/bloc.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class ChatRepository;
class ConversationRepository;

// The messages of one conversation, newest first (the process-wide holder serves the match
// chat). The rows, the limit's paging and the end flag belong to `conversation`; a view shows
// the rows only while it is its own.
struct MessagesState {
    static constexpr int pageSize = 50;

    BlocStatus status = BlocStatus::initial;
    QString conversation; // empty after a reset
    QList<ChatMessageWithUser> messages;
    int limit = pageSize;
    bool hasReachedMax = false;
    // The backend refused the conversation to a player who is not one of its members (a match
    // not joined yet): nothing to show until they join, and no error. A fetch that brings a
    // page clears it.
    bool notMember = false;

    bool operator==(const MessagesState &) const = default;
    // "MessagesState { status: …, hasReachedMax: …, messages: n }"
    QString toString() const;
};

// Loads the page before the oldest row shown (the newest page when none is).
struct MessagesFetchOlderEvent {
    QString conversation;
    ChatMessageType type = ChatMessageType::match;
};
// Watches the newest `limit` rows of the conversation (none: the state's limit).
struct MessagesWatchEvent {
    QString conversation;
    std::optional<int> limit;
};
// Leaves the conversation: the watch ends, the rows go, the limit stays. A reset naming
// another conversation than the state's is ignored; an empty one (sign-out) always resets.
struct MessagesResetEvent {
    QString conversation;
};

// Removes an own message the server refused (a confirmed or pending one stays); the watch
// shows it gone.
struct MessagesRemoveFailedEvent {
    QString id;
};

class MessagesBloc final : public Bloc<MessagesState>
{
public:
    // Null repositories are taken from this thread's RepositoryHub at their first use.
    explicit MessagesBloc(ChatRepository *chat = nullptr, ConversationRepository *conversations = nullptr);

private:
    QCoro::Task<> onFetchOlder(MessagesFetchOlderEvent event, Emitter out);
    void onWatch(MessagesWatchEvent event, Emitter out);
    void onReset(MessagesResetEvent event, Emitter out);
    QCoro::Task<> onRemoveFailed(MessagesRemoveFailedEvent event, Emitter out);

    // The state for `conversation`: as it is when it is already the state's, else emptied.
    MessagesState stateFor(const QString &conversation) const;
    // The throttle and the busy check of fetches, per conversation: a fetch of one chat never
    // drops the fetch of the next.
    bool admitFetch(const QString &conversation);

    ChatRepository &chat();
    ConversationRepository &conversations();

    struct FetchGate {
        std::optional<std::chrono::milliseconds> lastPassed;
        bool running = false;
        // The cursor of the last fetch that brought a page: until the watch shows that page
        // (the oldest row changes), a fetch from the same cursor would bring it again.
        std::optional<QString> pagedCursor;
    };

    ChatRepository *m_chat;
    ConversationRepository *m_conversations;
    QHash<QString, FetchGate> m_fetches;
};
