/*
 * Sets up the services' HTTP clients and supplies the small steps a REST operation is built from:
 * base URL, bearer header, request, shape check of the reply, and the JSON map answered on
 * failure. The steps layer: storedBearer goes through bearer, authorized through request,
 * answerMap through replyMessage. No token is kept here, so one stored between two calls is used
 * by the second.
 */
#include "services/rest_client.h"

#include "models/json_read.h"
#include "models/model_error.h"
#include "platform/app_config.h"
#include "platform/app_log.h"

QString apiUrl()
{
    return AppConfig::value(QString::fromLatin1(configkeys::apiUrl));
}

QString friendshipBaseUrl()
{
    return apiUrl() + QStringLiteral("/friendship");
}

ServiceClients createServiceClients(std::shared_ptr<SecureStorage> storage)
{
    return ServiceClients{std::move(storage), createPlainHttpClient()};
}

HttpClient createPlainHttpClient()
{
    HttpClient::Options options;
    options.logging = true;
    return HttpClient(options);
}

// Of the timeouts only connect and receive become client options; userInfo has no effect here.
ServiceClients createUserServiceClient(std::shared_ptr<SecureStorage> storage, const UserServiceTimeouts &timeouts)
{
    HttpClient::Options options;
    options.connectTimeout = timeouts.connect;
    options.receiveTimeout = timeouts.receive;
    options.reportServerErrors = true;
    options.logging = true;
    options.backendErrors = true;
    return ServiceClients{std::move(storage), HttpClient(options)};
}

namespace rest {

QCoro::Task<QByteArray> storedBearer(std::shared_ptr<SecureStorage> storage)
{
    const std::optional<QString> token = co_await storage->read(QString::fromLatin1(securekeys::token));
    co_return bearer(token.value_or(QString()));
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

HttpRequest request(QByteArray method, QString url)
{
    HttpRequest result;
    result.method = std::move(method);
    result.url = std::move(url);
    return result;
}

HttpRequest authorized(QByteArray method, QString url, QByteArray bearerValue)
{
    HttpRequest result = request(std::move(method), std::move(url));
    result.headers.emplaceBack("Authorization", std::move(bearerValue));
    return result;
}

QJsonObject expectObject(const QJsonValue &data)
{
    // Needed because toObject() turns every other kind into an empty object, which would pass a
    // wrong reply off as one without fields.
    if (!data.isObject())
        // The kind only: the reply itself may be secret and this text reaches logs.
        throw ModelTypeError(QStringLiteral("expected a JSON object, got ") + jsonKindName(data));
    return data.toObject();
}

QJsonArray expectArray(const QJsonValue &data)
{
    if (!data.isArray())
        throw ModelTypeError(QStringLiteral("expected a JSON array, got ") + jsonKindName(data));
    return data.toArray();
}

// Rethrowing reveals the type behind the pointer, so error must not be null. A ServiceFailure
// wrapping an HttpError is not unwrapped: it ends in the catch-all and gives nullopt.
std::optional<QJsonValue> replyMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &failure) {
        if (failure.response() && failure.response()->data.isObject()) {
            const QJsonObject body = failure.response()->data.toObject();
            if (body.contains(QStringLiteral("message")))
                return body.value(QStringLiteral("message"));
        }
    } catch (...) {
    }
    return std::nullopt;
}

// A reply {"message": "Taken"} gives {"error": true, "message": "Taken"}; a time-out without a
// reply gives NETWORK_ERROR. A "message" of JSON null stays null, since the key is present.
QJsonObject answerMap(std::exception_ptr error)
{
    return QJsonObject{{QStringLiteral("error"), true},
                       {QStringLiteral("message"),
                        replyMessage(std::move(error)).value_or(QJsonValue(QLatin1String(networkErrorCode)))}};
}

QJsonObject errorAnswer()
{
    return QJsonObject{{QStringLiteral("error"), true}, {QStringLiteral("message"), QLatin1String(networkErrorCode)}};
}

// "error" is text here, not true as in errorAnswer, so toBool() on it yields false.
QJsonObject networkAnswer()
{
    return QJsonObject{{QStringLiteral("message"), QLatin1String(networkErrorCode)},
                       {QStringLiteral("error"), QStringLiteral("Network error")}};
}

void consoleLine(const QString &text)
{
    appLog().debug(text);
}

void consoleFailure(const QString &text)
{
    appLog().warning(text);
}

} // namespace rest
