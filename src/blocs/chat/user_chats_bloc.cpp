/*
 * Keeps the conversation list and its unread count in step with the local store. The two jobs are
 * split: the watch alone supplies the chats, while a load more asks the repository for further
 * conversations and sets only status, end flag and unread count. Both start from the current state
 * when they publish, so neither undoes what the other wrote in the meantime. A reset empties the
 * list but leaves the watch running.
 */
#include "blocs/chat/user_chats_bloc.h"

#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/log_and_pass.h"
#include "repositories/chat_repository.h"
#include "repositories/repository_hub.h"

#include <exception>

namespace {

const QString kName = QStringLiteral("UserChatsBloc");

} // namespace

// The summary's user is the partner, so a last message of one's own fails the first comparison. Of
// the partner's messages only sent and delivered count; any other status is not unread.
bool isUnreadChat(const LocalChatSummary &summary)
{
    const ChatMessageStatus status = summary.message.status;
    return summary.message.creator == summary.user.id
        && (status == ChatMessageStatus::sent || status == ChatMessageStatus::delivered);
}

// Counts conversations, not messages: five unread messages from one partner add 1.
int countUnreadChats(const QList<LocalChatSummary> &chats)
{
    int unread = 0;
    for (const LocalChatSummary &summary : chats)
        unread += isUnreadChat(summary) ? 1 : 0;
    return unread;
}

UserChatsBloc::UserChatsBloc(RepositorySource repository, UserChatsState initial)
    : Bloc(kName, std::move(initial))
    , m_repository(repository ? std::move(repository) : RepositorySource([]() -> ChatRepository & {
        return RepositoryHub::instance().chatRepository();
    }))
{
    // Extra load requests are dropped rather than queued, while a new watch replaces the running
    // one.
    on<UserChatsLoadMoreEvent>(&UserChatsBloc::onLoadMore, EventMode::throttleDroppable);
    on<UserChatsWatchEvent>(&UserChatsBloc::onWatch, EventMode::restartable);
    on<UserChatsResetEvent>(&UserChatsBloc::onReset);
}

QCoro::Task<> UserChatsBloc::onLoadMore(UserChatsLoadMoreEvent, Emitter out)
{
    if (state().hasReachedMax)
        co_return;
    // The offset is the number of chats shown: with 30 in the list the fetch skips 30.
    const int skip = int(state().chats.size());
    std::exception_ptr failure;
    QList<LocalChatSummary> stored;
    try {
        ChatRepository &repository = m_repository();
        stored = co_await repository.getUserChats(true, skip);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!out.isActive())
        co_return;
    // The watch may have moved the list meanwhile: the chats stay as it gave them.
    UserChatsState next = state();
    if (failure) {
        logFailure(kName + QStringLiteral(": loading the conversations failed: "), failure);
        next.status = BlocStatus::failure;
        out(std::move(next));
        co_return;
    }
    // With a page size of 30, a result of 29 ends the paging; a result of 30 leaves the flag as it
    // was, and the next fetch decides.
    if (stored.size() < UserChatsState::pageSize)
        next.hasReachedMax = true;
    next.status = BlocStatus::success;
    next.unreadChats = countUnreadChats(stored);
    out(std::move(next));
}

void UserChatsBloc::onWatch(UserChatsWatchEvent, Emitter out)
{
    appLog().debug(QStringLiteral("Watch user chats bloc"));
    StreamListener<QList<LocalChatSummary>> listener;
    listener.onData = [this, out](QList<LocalChatSummary> chats) {
        if (!out.isActive())
            return;
        UserChatsState next = state();
        // Counted before the list is moved into the state, as the moved-from list can no longer be
        // relied on. The status is left alone, because only a completed fetch may report success.
        next.unreadChats = countUnreadChats(chats);
        next.chats = std::move(chats);
        out(std::move(next));
    };
    listener.onError = [this, out](std::exception_ptr error) {
        if (!out.isActive())
            return;
        logFailure(kName + QStringLiteral(": the conversations' watch failed: "), error);
        UserChatsState next = state();
        next.status = BlocStatus::failure;
        out(std::move(next));
    };
    try {
        // Fetched inside the try, so a failure to provide the repository is handled like a failed
        // watch.
        ChatRepository &repository = m_repository();
        out.keep(repository.watchUserChats(std::move(listener)));
    } catch (...) {
        // Answered here like a failed fetch: the list shows what it has and the holder goes on.
        const std::exception_ptr failure = std::current_exception();
        logFailure(kName + QStringLiteral(": watching the conversations failed: "), failure);
        errorReporter().reportUncaught(kName, failure);
    }
}

void UserChatsBloc::onReset(UserChatsResetEvent, Emitter out)
{
    // The watch goes on, and the unread count with it until its next delivery or a fetch
    // recomputes it: the side bar's badge does not blink to nothing on a reset.
    UserChatsState next;
    // Everything else returns to its default, hasReachedMax included, so loading can start over.
    next.unreadChats = state().unreadChats;
    out(std::move(next));
}
