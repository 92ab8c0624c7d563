/*
 * Forwards log records to the error reporting client. The call operator turns each record into a
 * breadcrumb and sends an event as well when the record is at error level, has exception text and
 * wins the claim on its exception. The event comes from eventFor, which needs no client and
 * depends on the record alone. Two helpers rethrow the stored exception to learn its type and to
 * find a failed HTTP request in it.
 */
#include "app/error_reporting_observer.h"

#include "platform/error_reporting_client.h"
#include "platform/redaction.h"
#include "platform/report_mark.h"
#include "services/service_error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <typeinfo>

namespace {

QString levelName(AppLogger::Level level)
{
    switch (level) {
    case AppLogger::Level::debug: return QStringLiteral("debug");
    case AppLogger::Level::info: return QStringLiteral("info");
    case AppLogger::Level::warning: return QStringLiteral("warning");
    case AppLogger::Level::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the four enumerators. With no default label above, a
    // compiler can warn when a level is added.
    return QStringLiteral("info");
}

// The failed backend request an error stands for, if it is one.
const HttpError *httpFailureOf(std::exception_ptr error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &http) {
        // The exception object lives as long as the exception_ptr the caller holds.
        return &http;
    } catch (const ServiceFailure &failure) {
        return failure.httpCause();
    } catch (...) {
        return nullptr;
    }
}

// The pointer must not be null, because rethrowing a null exception_ptr is undefined; eventFor
// tests it first. The name is that of the dynamic type in the compiler's own spelling: GCC gives
// "St13runtime_error" for std::runtime_error.
QString typeNameOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace

ErrorReportingObserver::ErrorReportingObserver(std::weak_ptr<ErrorReportingClient> client)
    : m_client(std::move(client))
{
}

void ErrorReportingObserver::operator()(const AppLogger::Record &record) const
{
    // Keeps the client alive for this call. Once its owner has released it, records are dropped
    // silently.
    const std::shared_ptr<ErrorReportingClient> client = m_client.lock();
    if (!client)
        return;
    const QString line = record.exception.isEmpty() ? record.message : record.message + record.exception;
    client->addBreadcrumb(
        Breadcrumb{{}, QString::fromLatin1(loggerName), levelName(record.level), redactBearerTokens(line)});
    // The claim comes last so that a warning, or an error without exception text, never makes one.
    if (record.level == AppLogger::Level::error && !record.exception.isEmpty() && claimReportOf(record.error))
        client->captureEvent(eventFor(record));
}

ErrorEvent ErrorReportingObserver::eventFor(const AppLogger::Record &record)
{
    const QString name = QString::fromLatin1(loggerName);
    ErrorEvent event;
    event.level = QStringLiteral("error");
    event.logger = name;
    event.message = redactBearerTokens(record.message);
    // The reported object: the exception, else a new one carrying the message.
    event.exceptionType = record.error ? typeNameOf(record.error) : QStringLiteral("Exception");
    event.exceptionValue = record.exception.isEmpty() ? event.message : record.exception;

    QJsonObject context{{"message", event.message}};
    const HttpError *http = httpFailureOf(record.error);
    if (http && http->response()) {
        const HttpResponse &response = *http->response();
        context.insert(QStringLiteral("response_statusCode"), response.statusCode);
        // A null body is stored as JSON null, an empty one as an empty string.
        context.insert(QStringLiteral("response_data"),
                       response.body.isNull() ? QJsonValue() : QJsonValue(QString::fromUtf8(response.body)));
        context.insert(QStringLiteral("request_url"), http->url().toString());
        // A body that is not JSON, or is an array, fails the object test and adds no backend
        // message.
        const QJsonDocument body = QJsonDocument::fromJson(response.body);
        if (body.isObject()) {
            const QJsonValue message = body.object().value(QStringLiteral("message"));
            // An absent or null "message" falls back to "error": {"message":null,"error":"bad"}
            // gives "bad". When "error" is absent too, the value is undefined and insert leaves
            // the key out.
            context.insert(QStringLiteral("backend_error_message"),
                           message.isUndefined() || message.isNull() ? body.object().value(QStringLiteral("error"))
                                                                     : message);
        }
    }
    event.tags.insert(name, QStringLiteral("true"));
    event.contexts.insert(name, context);
    return event;
}
