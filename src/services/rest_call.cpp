/*
 * Turns a Call into an HTTP request and sends it. The bearer value is settled first, then the URL
 * and request are built, and last comes the sending, under a timer if the Call has a deadline. A
 * reader and a failure style for use with such calls follow.
 */
#include "services/rest_call.h"

#include <QTimer>

namespace rest {

Call::Call(QByteArray method, QString path, std::optional<QJsonValue> body)
    : method(std::move(method))
    , path(std::move(path))
    , body(std::move(body))
{
}

namespace {

HttpRequest buildRequest(const Call &call, const QString &base, std::optional<QByteArray> bearerValue)
{
    // Leading items come before the call's own, so RAWG's key precedes search.
    resturl::QueryItems query = call.leadingQuery ? call.leadingQuery() : resturl::QueryItems{};
    query.append(call.query);
    const QString url = resturl::withQuery(base + call.path, query);
    HttpRequest request
        = bearerValue ? authorized(call.method, url, std::move(*bearerValue)) : rest::request(call.method, url);
    request.headers.append(call.headers);
    request.json = call.body;
    request.multipart = call.multipart;
    request.secretRequestBody = call.secretRequestBody;
    request.secretReplyBody = call.secretReplyBody;
    request.onSendProgress = call.onSendProgress;
    return request;
}

// The request sent under a deadline: past it the request is cancelled and fails
// as a connection time-out with the deadline's message.
QCoro::Task<HttpResponse> sendWithin(HttpClient client, HttpRequest request, Deadline deadline)
{
    request.cancelToken = std::make_shared<CancelToken>();
    // Shared with the timer's handler, it tells a passed deadline from other HttpErrors.
    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    // The token is also the connection's context object: Qt drops the connection when it is
    // destroyed, so the raw pointer isn't used afterwards.
    QObject::connect(&timer, &QTimer::timeout, request.cancelToken.get(),
                     [token = request.cancelToken.get(), timedOut, reason = deadline.cancelReason] {
                         *timedOut = true;
                         token->cancel(reason);
                     });
    timer.start(deadline.length);
    // Copied now because the request is moved away before the catch block needs them.
    const QByteArray method = request.method;
    const QUrl url(request.url);
    try {
        co_return co_await client.send(std::move(request));
    } catch (const HttpError &) {
        if (*timedOut)
            throw HttpError(HttpFailureKind::connectionTimeout, deadline.message, method, url);
        throw;
    }
}

} // namespace

// Both arguments are taken by value so that the coroutine owns them across its suspensions.
QCoro::Task<HttpResponse> send(ServiceClients clients, Call call)
{
    std::optional<QByteArray> bearerValue;
    if (call.auth == Auth::storedToken)
        bearerValue = co_await storedBearer(clients.storage);
    else if (call.auth == Auth::givenToken)
        bearerValue = bearer(call.token);
    const QString base = call.base ? *call.base : apiUrl();
    HttpRequest request = buildRequest(call, base, std::move(bearerValue));
    // The timer starts only here, so time spent reading the stored token doesn't count towards the
    // deadline.
    if (call.deadline)
        co_return co_await sendWithin(clients.client, std::move(request), *call.deadline);
    co_return co_await clients.client.send(std::move(request));
}

QJsonValue body(const QJsonValue &data)
{
    return data;
}

namespace style {

// This style returns a map in place of the result instead of throwing, so the caller must inspect
// it to notice a failure.
FailureStyle<QJsonObject> answerMap(QString line)
{
    return [line](std::exception_ptr error) {
        logFailure(line, error, AppLogger::Level::warning);
        return rest::answerMap(error);
    };
}

} // namespace style
} // namespace rest
