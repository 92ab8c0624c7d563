/*
 * Builds the REST layer's errors and ties each one made from an earlier failure to that failure's
 * report mark. Rewording, wrapping or replacing an error therefore still counts as one failure for
 * reporting. A cause that is null or has no mark passes nothing on.
 */
#include "services/service_error.h"

#include "platform/app_log.h"

#include <QJsonDocument>

// Stored as UTF-8, which message() decodes again.
ServiceError::ServiceError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

HttpError::HttpError(HttpFailureKind kind, const QString &message, QByteArray method, QUrl url,
                     std::optional<HttpResponse> response)
    : ServiceError(message)
    , m_kind(kind)
    , m_method(std::move(method))
    , m_url(std::move(url))
    , m_response(std::move(response))
{
}

HttpError HttpError::withMessage(const QString &message) const
{
    HttpError copy(m_kind, message, m_method, m_url, m_response);
    copy.shareReportMark(*this);
    return copy;
}

ServiceFailure::ServiceFailure(const QString &message, std::exception_ptr cause)
    : ServiceError(message)
    , m_cause(std::move(cause))
{
    // Rethrowing a null pointer is undefined, so a failure with text only stops here.
    if (!m_cause)
        return;
    try {
        std::rethrow_exception(m_cause);
    } catch (const HttpError &error) {
        // HttpError is also a ReportMark, so its handler must come first. The copy keeps
        // httpCause() valid as long as this object lives.
        m_httpCause = error;
        shareReportMark(error);
    } catch (const ReportMark &mark) {
        shareReportMark(mark);
    } catch (...) {
    }
}

namespace {
const ReportMark *markOf(std::exception_ptr cause)
{
    return cause ? reportMarkOf(cause) : nullptr;
}
} // namespace

ServiceArgumentError::ServiceArgumentError(const QString &message, std::exception_ptr cause)
    : ServiceError(message)
{
    if (const ReportMark *mark = markOf(cause))
        shareReportMark(*mark);
}

// what() is the map as compact JSON; the base is built before m_map, so map is read before it is
// moved.
ErrorMapError::ErrorMapError(QJsonObject map, std::exception_ptr cause)
    : ServiceError(QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)))
    , m_map(std::move(map))
{
    if (const ReportMark *mark = markOf(cause))
        shareReportMark(*mark);
}

QString failureText(std::exception_ptr error)
{
    return describeException(std::move(error));
}
