/*
 * Fetches chat messages and conversation lists by describing each request as a rest::Call and
 * handing it to rest::call. That call also gets a reader that decodes the reply and a style that
 * decides what a failure becomes. The methods return its task directly instead of being coroutines
 * themselves, so the Call is moved in. No paging state is kept here: callers pass the cursor or
 * skip each time.
 */
#include "services/messages_service.h"

#include "models/iso_date.h"
#include "platform/log_and_pass.h"
#include "services/rest_call.h"
#include "services/rest_url.h"

MessagesService::MessagesService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<ReadableList<ChatMessage>> MessagesService::getMatchMessages(QString matchId,
                                                                         std::optional<QString> cursor) const
{
    rest::Call call("GET", QStringLiteral("/messages/match"));
    call.query = {{QStringLiteral("match"), matchId}};
    // Without a cursor the query holds match alone; a cursor that is present but empty is still
    // sent.
    if (cursor)
        call.query.emplaceBack(QStringLiteral("cursor"), *cursor);
    return rest::call<ReadableList<ChatMessage>>(m_clients, std::move(call), rest::readModels<ChatMessage>,
                                                 rest::style::pass<ReadableList<ChatMessage>>());
}

QCoro::Task<ReadableList<ChatMessage>> MessagesService::getChatMessages(QString conversation,
                                                                        std::optional<QString> cursor) const
{
    QJsonObject body{{QStringLiteral("conversation"), conversation}};
    if (cursor)
        body.insert(QStringLiteral("cursor"), *cursor);
    return rest::call<ReadableList<ChatMessage>>(m_clients, rest::Call("POST", QStringLiteral("/messages/chat"), body),
                                                 rest::readModels<ChatMessage>,
                                                 rest::style::wrap<ReadableList<ChatMessage>>());
}

QCoro::Task<ReadableList<ChatMessage>> MessagesService::syncMessagesFrom(QDateTime date) const
{
    rest::Call call("GET", QStringLiteral("/messages/sync-from"));
    call.query = {{QStringLiteral("date"), isoDateText(date)}};
    const rest::FailureStyle<ReadableList<ChatMessage>> style
        = [](std::exception_ptr error) -> ReadableList<ChatMessage> {
        logFailure(QStringLiteral("MessagesService: catch-up failed: "), error);
        // Rethrowing is how the type behind the exception_ptr is found. Only HttpError is caught,
        // so any other exception leaves unchanged, though already logged.
        try {
            std::rethrow_exception(error);
        } catch (const HttpError &failure) {
            // No response means there is no reply to read a message from, so the same HttpError
            // goes on to the caller.
            if (!failure.response())
                throw;
            // The catch-up's caller words the failure by the backend's code.
            const std::optional<QJsonValue> message = rest::replyMessage(error);
            // Without a "message" in the reply the HttpError's own text is used; the original
            // error travels along either way.
            throw ServiceFailure(message ? bodyText(*message) : failure.message(), error);
        }
    };
    return rest::call<ReadableList<ChatMessage>>(m_clients, std::move(call), rest::readModels<ChatMessage>, style);
}

QCoro::Task<QList<ChatSummary>> MessagesService::getUserChats(int skip) const
{
    rest::Call call("GET", QStringLiteral("/messages/users"));
    call.query = {{QStringLiteral("skip"), QString::number(skip)}};
    return rest::call<QList<ChatSummary>>(m_clients, std::move(call), rest::readModels<ChatSummary>,
                                          rest::style::argumentError<QList<ChatSummary>>());
}
