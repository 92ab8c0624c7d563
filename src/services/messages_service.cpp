#include "services/messages_service.h"

#include "models/iso_date.h"
#include "platform/app_log.h"
#include "services/rest_url.h"

MessagesService::MessagesService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<QList<ChatMessage>> MessagesService::getMatchMessages(QString matchId, std::optional<QString> cursor) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    resturl::QueryItems query{{QStringLiteral("match"), matchId}};
    if (cursor)
        query.emplaceBack(QStringLiteral("cursor"), *cursor);
    const QString url = resturl::withQuery(apiUrl() + QStringLiteral("/messages/match"), query);
    const HttpResponse response = co_await clients.client.send(rest::authorized("GET", url, bearer));
    co_return rest::readModels<ChatMessage>(response.data);
}

QCoro::Task<QList<ChatMessage>> MessagesService::getChatMessages(QString conversation, std::optional<QString> cursor) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request = rest::authorized("POST", apiUrl() + QStringLiteral("/messages/chat"), bearer);
        QJsonObject body{{QStringLiteral("conversation"), conversation}};
        if (cursor)
            body.insert(QStringLiteral("cursor"), *cursor);
        request.json = body;
        const HttpResponse response = co_await clients.client.send(request);
        co_return rest::readModels<ChatMessage>(response.data);
    } catch (...) {
        throw ServiceFailure(failureText(std::current_exception()), std::current_exception());
    }
}

QCoro::Task<QList<ChatMessage>> MessagesService::syncMessagesFrom(QDateTime date) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const resturl::QueryItems query{{QStringLiteral("date"), isoDateText(date)}};
        const QString url = resturl::withQuery(apiUrl() + QStringLiteral("/messages/sync-from"), query);
        const HttpResponse response = co_await clients.client.send(rest::authorized("GET", url, bearer));
        co_return rest::readModels<ChatMessage>(response.data);
    } catch (const HttpError &error) {
        appLog().error(QStringLiteral("MessagesService: catch-up failed: "), error);
        if (!error.response())
            throw;
        // The catch-up's caller words the failure by the backend's code.
        const std::optional<QJsonValue> message = rest::replyMessage(std::current_exception());
        throw ServiceFailure(message ? bodyText(*message) : error.message(), std::current_exception());
    } catch (...) {
        appLog().error(QStringLiteral("MessagesService: catch-up failed: "), std::current_exception());
        throw;
    }
}

QCoro::Task<QList<ChatSummary>> MessagesService::getUserChats(int skip) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const resturl::QueryItems query{{QStringLiteral("skip"), QString::number(skip)}};
        const QString url = resturl::withQuery(apiUrl() + QStringLiteral("/messages/users"), query);
        const HttpResponse response = co_await clients.client.send(rest::authorized("GET", url, bearer));
        co_return rest::readModels<ChatSummary>(response.data);
    } catch (...) {
        throw ServiceArgumentError(failureText(std::current_exception()));
    }
}
