/*
 * Pages one conversation's messages into the local store and shows them from there. A fetch asks
 * the backend for the page before the oldest row shown, then adds a watch event with a larger
 * limit, and that watch, not the fetch, puts the rows into the state. Handlers overlap and one
 * state serves all conversations, so each compares its own conversation with the state's before it
 * publishes after a wait. m_fetches keeps throttle, busy flag and last paged cursor per
 * conversation, and outlives a reset.
 */
#include "blocs/chat/messages_bloc.h"

#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "repositories/repository_hub.h"
#include "services/service_error.h"

#include <exception>

namespace {

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The backend's answer to a player outside the conversation (a match they have not joined).
constexpr int kNotAMemberStatus = 403;

// Looks for the 403 both as a bare HttpError and as the cause inside a ServiceFailure; a
// ServiceFailure without an HTTP cause counts as an ordinary failure. The pointer must not be
// null, as rethrowing a null one is undefined.
bool refusedAsNonMember(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &error) {
        return error.statusCode() == kNotAMemberStatus;
    } catch (const ServiceFailure &error) {
        return error.httpCause() && error.httpCause()->statusCode() == kNotAMemberStatus;
    } catch (...) {
        return false;
    }
}

} // namespace

QString MessagesState::toString() const
{
    return QStringLiteral("MessagesState { status: ") + blocStatusText(status) + QStringLiteral(", hasReachedMax: ")
        + flagText(hasReachedMax) + QStringLiteral(", messages: ") + QString::number(messages.size())
        + QStringLiteral(" }");
}

MessagesBloc::MessagesBloc(ChatRepository *chat, ConversationRepository *conversations)
    : Bloc(QStringLiteral("MessagesBloc"), MessagesState{})
    , m_chat(chat)
    , m_conversations(conversations)
{
    // Dropping and throttling are done per conversation by the handler itself.
    on<MessagesFetchOlderEvent>(&MessagesBloc::onFetchOlder, EventMode::concurrent);
    // Restartable, so that a watch with a larger limit takes the place of the one before it.
    on<MessagesWatchEvent>(&MessagesBloc::onWatch, EventMode::restartable);
    on<MessagesResetEvent>(&MessagesBloc::onReset);
    on<MessagesRemoveFailedEvent>(&MessagesBloc::onRemoveFailed, EventMode::concurrent);
}

// Needs no emitter: the state changes through the watch once the row has left the store.
QCoro::Task<> MessagesBloc::onRemoveFailed(MessagesRemoveFailedEvent event, Emitter)
{
    try {
        co_await chat().removeFailedMessage(event.id);
    } catch (...) {
        // Logged by the repository; the bubble stays, and the user may try again.
    }
}

ChatRepository &MessagesBloc::chat()
{
    return m_chat ? *m_chat : RepositoryHub::instance().chatRepository();
}

ConversationRepository &MessagesBloc::conversations()
{
    return m_conversations ? *m_conversations : RepositoryHub::instance().conversationRepository();
}

// Another conversation gets a fresh state: no rows, initial status, both flags false. Only the
// limit is carried over, so a list widened to 100 rows stays at 100 for the next chat.
MessagesState MessagesBloc::stateFor(const QString &conversation) const
{
    if (state().conversation == conversation)
        return state();
    MessagesState next;
    next.conversation = conversation;
    next.limit = state().limit;
    return next;
}

bool MessagesBloc::admitFetch(const QString &conversation)
{
    FetchGate &gate = m_fetches[conversation];
    const auto now = clock().now();
    // A fetch inside the window is turned away without moving lastPassed, so steady scrolling
    // can't push the next admitted fetch further and further off.
    if (gate.lastPassed && now - *gate.lastPassed < throttleWindow)
        return false;
    // The time is noted even when a running fetch then causes the refusal, so that attempt opens a
    // new window too.
    gate.lastPassed = now;
    return !gate.running;
}

void MessagesBloc::onWatch(MessagesWatchEvent event, Emitter out)
{
    appLog().debug(QStringLiteral("Watch room bloc"));
    MessagesState adopted = stateFor(event.conversation);
    const int limit = event.limit.value_or(adopted.limit);
    // Published before the watch opens, because onData discards rows whose conversation is not the
    // state's.
    out(adopted);
    const QString conversation = event.conversation;
    StreamListener<QList<ChatMessageWithUser>> listener;
    // The stream calls back on this thread; the emitter drops what a superseded watch delivers.
    listener.onData = [this, out, conversation, limit](QList<ChatMessageWithUser> rows) {
        if (!out.isActive() || state().conversation != conversation)
            return;
        MessagesState next = state();
        next.messages = std::move(rows);
        // The new limit enters the state together with the rows it produced, not when the watch is
        // asked for.
        next.limit = limit;
        out(std::move(next));
    };
    listener.onError = [this, out, conversation](std::exception_ptr error) {
        if (!out.isActive())
            return;
        // Logged before the conversation is compared, so the failure leaves a trace even when the
        // state has moved on.
        logFailure(QStringLiteral("MessagesBloc: the room's messages watch failed: "), error);
        if (state().conversation != conversation)
            return;
        MessagesState next = state();
        next.status = BlocStatus::failure;
        out(std::move(next));
    };
    try {
        // The emitter holds the subscription, which ties it to this run: a newer watch or the
        // cancelRun in onReset ends it.
        out.keep(chat().watchRoomMessages(conversation, limit, std::move(listener)));
    } catch (...) {
        logAndRethrow(QStringLiteral("MessagesBloc: watching the room's messages failed: "));
    }
}

QCoro::Task<> MessagesBloc::onFetchOlder(MessagesFetchOlderEvent event, Emitter out)
{
    appLog().debug(QStringLiteral("Fetching room messages..."));
    const QString conversation = event.conversation;
    MessagesState adopted = stateFor(conversation);
    appLog().debug(QStringLiteral("Has reached max: ") + flagText(adopted.hasReachedMax));
    // Only the rows of this conversation are in the state now, so the cursor is one of them.
    const std::optional<QString> cursor
        = adopted.messages.isEmpty() ? std::nullopt : std::optional<QString>(adopted.messages.last().message.id);
    // With 50 rows shown, a fetch from the 50th stores the next page and notes that row as
    // pagedCursor. Until the watch delivers a longer list, another fetch would start from the same
    // row and is dropped here, before admitFetch, so it uses up no throttle window. An empty list
    // has no cursor and passes.
    if (cursor && m_fetches.value(conversation).pagedCursor == cursor) {
        appLog().debug(QStringLiteral("MessagesBloc: the page before this cursor is on its way to the list; dropped"));
        co_return;
    }
    if (!admitFetch(conversation)) {
        appLog().debug(QStringLiteral("MessagesBloc: a fetch of this conversation runs already, this one is dropped"));
        co_return;
    }
    // Makes this conversation the state's own before the wait; the comparison after it relies on
    // that.
    out(adopted);
    if (adopted.hasReachedMax)
        co_return;
    // Both repositories are resolved before the busy flag is set, so an exception here can't leave
    // the gate shut.
    ChatRepository &chatRepository = chat();
    ConversationRepository &conversationRepository = conversations();
    m_fetches[conversation].running = true;

    std::exception_ptr failure;
    bool pageEmpty = true;
    bool reachedEnd = false;
    try {
        const QList<ChatMessageData> page = co_await chatRepository.getMessagesInRoom(conversation, cursor, event.type);
        pageEmpty = page.isEmpty();
        if (out.isActive()) {
            // Asked after the page, so that an end recorded during the fetch is seen. A
            // conversation without a stored row counts as not ended.
            const std::optional<ConversationData> row = co_await conversationRepository.getConversation(conversation);
            reachedEnd = row && row->hasReachedEnd;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!out.isActive())
        co_return;
    // Cleared before the conversation is compared: a chat that was left during its fetch can load
    // again when it is reopened.
    m_fetches[conversation].running = false;
    // The view of this conversation closed (or another one took the holder) meanwhile: its
    // page is in the store, but neither its watch nor its flags may touch the state shown now.
    if (state().conversation != conversation) {
        appLog().debug(QStringLiteral("MessagesBloc: a fetch ended after its conversation was left; ignored"));
        co_return;
    }
    MessagesState next = state();
    if (failure && refusedAsNonMember(failure)) {
        appLog().debug(QStringLiteral("MessagesBloc: not a member of the conversation (yet): nothing to show"));
        // The join that follows loads the chat at once: this refusal holds no fetch back.
        m_fetches[conversation].lastPassed.reset();
        next.notMember = true;
        out(std::move(next));
        co_return;
    }
    if (failure) {
        logFailure(QStringLiteral("MessagesBloc: fetching the room's messages failed: "), failure);
        next.status = BlocStatus::failure;
        out(std::move(next));
        co_return;
    }
    next.notMember = false;
    // An empty page alone doesn't prove the end; the stored flag must agree. Otherwise
    // hasReachedMax stays false and a later fetch may ask again.
    if (pageEmpty && reachedEnd) {
        next.status = BlocStatus::success;
        next.hasReachedMax = true;
        out(std::move(next));
        co_return;
    }
    if (!pageEmpty) {
        m_fetches[conversation].pagedCursor = cursor;
        // Widens the watch by one page, for example from 50 to 100 rows; without this the older
        // rows would be stored but stay outside the limit.
        add(MessagesWatchEvent{conversation, state().limit + MessagesState::pageSize});
    }
    // Read again, since the added watch may have changed the state already and the earlier copy
    // would put old rows back.
    next = state();
    next.status = BlocStatus::success;
    next.hasReachedMax = false;
    next.notMember = false;
    out(std::move(next));
}

void MessagesBloc::onReset(MessagesResetEvent event, Emitter out)
{
    // An empty conversation skips this test and resets whatever is shown.
    if (!event.conversation.isEmpty() && event.conversation != state().conversation) {
        appLog().debug(QStringLiteral("MessagesBloc: a reset for a conversation no longer shown; ignored"));
        return;
    }
    // The watch ends first, so nothing is left to refill the state emptied below.
    cancelRun<MessagesWatchEvent>();
    MessagesState next;
    next.limit = state().limit;
    out(std::move(next));
}
