#pragma once

#include "models/json_read.h"
#include "platform/secure_storage.h"
#include "services/http_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// The API_URL of the configuration asset, read at every call; fails with
// ConfigError when the asset lacks it, before anything is sent.
QString apiUrl();
// apiUrl() followed by "/friendship".
QString friendshipBaseUrl();

struct ServiceClients {
    std::shared_ptr<SecureStorage> storage;
    HttpClient client;
};

// The user service's bounds; tests shorten them.
struct UserServiceTimeouts {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds receive{10000};
    // Cap on the whole user-info call.
    std::chrono::milliseconds userInfo{15000};
};

// The secure store and a service client (HTTP log only).
ServiceClients createServiceClients(std::shared_ptr<SecureStorage> storage);
// A plain client (HTTP log only), for services that never send the token.
HttpClient createPlainHttpClient();
// The secure store and the user service's client: time-outs, the error
// reporter for 5xx replies, HTTP log and backend-error messages.
ServiceClients createUserServiceClient(std::shared_ptr<SecureStorage> storage,
                                       const UserServiceTimeouts &timeouts = {});

// Shared steps of the REST operations.
namespace rest {

// "Bearer " + the stored token, read now; "Bearer " alone when none is stored
// (the backend refuses such calls).
QCoro::Task<QByteArray> storedBearer(std::shared_ptr<SecureStorage> storage);
QByteArray bearer(const QString &token);

HttpRequest request(QByteArray method, QString url);
HttpRequest authorized(QByteArray method, QString url, QByteArray bearerValue);

// Shape checks of decoded replies; fail with ModelTypeError.
QJsonObject expectObject(const QJsonValue &data);
QJsonArray expectArray(const QJsonValue &data);

template<typename T>
T readModel(const QJsonValue &data)
{
    return T::fromJson(expectObject(data));
}

// A JSON array of objects read as T, in order; an element that does not read is logged and
// dropped alone (a reply that is no array still fails).
template<typename T>
ReadableList<T> readModels(const QJsonValue &data)
{
    return readReadableList<T>(expectArray(data), QStringLiteral("a REST reply"));
}

// The reply's "message" when the failure is an HTTP failure whose reply body
// is a map holding that key.
std::optional<QJsonValue> replyMessage(std::exception_ptr error);
// {"error": true, "message": the reply's "message" or "NETWORK_ERROR"}.
QJsonObject answerMap(std::exception_ptr error);
// {"error": true, "message": "NETWORK_ERROR"}.
QJsonObject errorAnswer();
// {"message": "NETWORK_ERROR", "error": "Network error"}.
QJsonObject networkAnswer();

inline constexpr auto networkErrorCode = "NETWORK_ERROR";

// Console lines of the services (not reported anywhere).
void consoleLine(const QString &text);
void consoleFailure(const QString &text);

} // namespace rest
