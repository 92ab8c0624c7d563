#pragma once

#include "platform/report_mark.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <stdexcept>

// Failures of the REST layer. Callers catch ServiceError for anything the
// services raise themselves; model readers raise ModelError, the
// configuration reader ConfigError.
class ServiceError : public std::runtime_error, public ReportMark
{
public:
    explicit ServiceError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A reply as the HTTP client received it. `data` is the decoded body: the
// parsed JSON when the body is JSON, otherwise the body as text.
struct HttpResponse {
    int statusCode = 0;
    QByteArray body;
    QJsonValue data;
    QUrl url; // stripped of secrets
    QList<std::pair<QByteArray, QByteArray>> headers;
};

enum class HttpFailureKind {
    connectionTimeout,
    receiveTimeout,
    badResponse, // a reply with a status outside 200..299
    cancel,
    connectionError, // no reply: refused, dropped, unreachable
    tooLarge, // a reply over the client's ceiling, aborted as it arrived
    unknown,
};

// A request that failed: with the reply when one arrived.
class HttpError : public ServiceError
{
public:
    HttpError(HttpFailureKind kind, const QString &message, QByteArray method, QUrl url,
              std::optional<HttpResponse> response = std::nullopt);

    HttpFailureKind kind() const { return m_kind; }
    const QByteArray &method() const { return m_method; }
    const QUrl &url() const { return m_url; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    int statusCode() const { return m_response ? m_response->statusCode : 0; }

    // A copy with another message, keeping the request, the reply and the kind.
    HttpError withMessage(const QString &message) const;

private:
    HttpFailureKind m_kind;
    QByteArray m_method;
    QUrl m_url;
    std::optional<HttpResponse> m_response;
};

// A general failure that carries another one (or only its text).
class ServiceFailure : public ServiceError
{
public:
    explicit ServiceFailure(const QString &message, std::exception_ptr cause = nullptr);
    std::exception_ptr cause() const { return m_cause; }
    // The HTTP failure this one carries, if any.
    const HttpError *httpCause() const { return m_httpCause ? &*m_httpCause : nullptr; }

private:
    std::exception_ptr m_cause;
    std::optional<HttpError> m_httpCause;
};

// Raised where an operation turns a failure into an argument error. Given the failure it stands
// for, it shares its report mark: one failure, one error report, however it is worded later.
class ServiceArgumentError : public ServiceError
{
public:
    explicit ServiceArgumentError(const QString &message, std::exception_ptr cause = nullptr);
};

// A JSON map thrown as the failure, so that a form can show its "message"; it shares the report
// mark of the failure it stands for, when given.
class ErrorMapError : public ServiceError
{
public:
    explicit ErrorMapError(QJsonObject map, std::exception_ptr cause = nullptr);
    const QJsonObject &map() const { return m_map; }

private:
    QJsonObject m_map;
};

// The text of a failure for log lines and wrapped errors.
QString failureText(std::exception_ptr error);
