#pragma once

#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "services/rest_client.h"
#include "services/rest_url.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// The one shape of a REST operation: build a Call, name how the reply is read
// and how a failure is answered, and hand the three to rest::call.
namespace rest {

enum class Auth {
    storedToken, // "Bearer " + the token of the secure store, read at the call
    givenToken, // "Bearer " + Call::token
    none,
};

// A bound on the whole call, for a server that accepts and stays silent.
struct Deadline {
    std::chrono::milliseconds length{0};
    QString message; // of the connection-time-out failure it raises
    QString cancelReason; // given to the request's cancel token
};

struct Call {
    Call(QByteArray method, QString path, std::optional<QJsonValue> body = std::nullopt);

    QByteArray method;
    // Appended to `base`, which is API_URL (read at the call) unless given.
    QString path;
    std::optional<QJsonValue> body;
    std::optional<QString> base;
    resturl::QueryItems query;
    // Query items made at the call (where the failure style reaches what they
    // read), sent before `query`.
    std::function<resturl::QueryItems()> leadingQuery;
    Auth auth = Auth::storedToken;
    QString token;
    // Sent after the Authorization header.
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QList<MultipartField>> multipart;
    bool secretRequestBody = false;
    bool secretReplyBody = false;
    std::function<void(qint64, qint64)> onSendProgress;
    std::optional<Deadline> deadline;
};

// Reads the decoded reply into the operation's result.
template<typename T>
using Reader = std::function<T(const QJsonValue &)>;

// What the caller gets when the call or the reading fails: a value to answer
// with, or a throw (the failure itself or another one).
template<typename T>
using FailureStyle = std::function<T(std::exception_ptr)>;

// Token, URL, request and send; fails as the HTTP client does.
QCoro::Task<HttpResponse> send(ServiceClients clients, Call call);

template<typename T>
QCoro::Task<T> call(ServiceClients clients, Call call, Reader<T> read, FailureStyle<T> style)
{
    try {
        const HttpResponse response = co_await send(std::move(clients), std::move(call));
        co_return read(response.data);
    } catch (...) {
        co_return style(std::current_exception());
    }
}

// The decoded body as it is.
QJsonValue body(const QJsonValue &data);

// The failure styles the operations use. Log lines are "line" + the failure's text
// (src/platform/log_and_pass.h); an empty line writes none.
namespace style {

// Unchanged.
template<typename T>
FailureStyle<T> pass()
{
    return [](std::exception_ptr error) -> T { std::rethrow_exception(error); };
}

// Unchanged, after a log line.
template<typename T>
FailureStyle<T> logAndPass(QString line, AppLogger::Level level = AppLogger::Level::warning)
{
    return [line, level](std::exception_ptr error) -> T {
        logFailure(line, error, level);
        std::rethrow_exception(error);
    };
}

// A ServiceFailure carrying the failure.
template<typename T>
FailureStyle<T> wrap()
{
    return [](std::exception_ptr error) -> T { throw ServiceFailure(failureText(error), error); };
}

// A ServiceArgumentError with the failure's text.
template<typename T>
FailureStyle<T> argumentError()
{
    return [](std::exception_ptr error) -> T { throw ServiceArgumentError(failureText(error), error); };
}

// The given answer, after a log line.
template<typename T>
FailureStyle<T> answer(T value, QString line, AppLogger::Level level = AppLogger::Level::warning)
{
    return [value, line, level](std::exception_ptr error) -> T {
        logFailure(line, error, level);
        return value;
    };
}

// An ErrorMapError holding the map, after a log line.
template<typename T>
FailureStyle<T> thrownMap(QJsonObject map, QString line, AppLogger::Level level = AppLogger::Level::warning)
{
    return [map, line, level](std::exception_ptr error) -> T {
        logFailure(line, error, level);
        throw ErrorMapError(map, error);
    };
}

// answerMap(failure), after a warning line.
FailureStyle<QJsonObject> answerMap(QString line);

} // namespace style
} // namespace rest
