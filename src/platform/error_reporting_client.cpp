/*
 * Turns failures into events and posts them as envelopes to the endpoint of a DSN.
 * reportHttpFailure and reportUncaught fill an ErrorEvent and go through captureEvent to send,
 * which drops the event when reporting is off, a rate limit still runs or too many posts are open.
 * Otherwise buildEnvelope adds the stored breadcrumbs and redacts the payload. onReply frees the
 * slot and sets the hold-back that later sends obey; a dropped or refused event is not kept for
 * another try.
 */
#include "platform/error_reporting_client.h"

#include "platform/app_log.h"
#include "platform/redaction.h"
#include "platform/report_mark.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <typeinfo>

namespace {

// The wait after a 429 or 503 whose headers give no usable number of seconds.
constexpr int defaultHoldBackSeconds = 60;
const QString clientName = QStringLiteral("tervalin.native");

QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Every text of the event goes out redacted, wherever a caller put it: a server's error body
// in a context or a message names the user's e-mail or echoes a token as often as not.
QJsonValue redacted(const QJsonValue &value)
{
    if (value.isString())
        return redactSecretFields(redactSecrets(value.toString()));
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &element : value.toArray())
            array.append(redacted(element));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it) {
            // Under a name that isSecretFieldName accepts, a string or number is replaced whole,
            // whatever it looks like; an array or object there is walked instead. Keys are
            // redacted too, so two keys that redact to the same text leave one entry, the later.
            const bool secret = isSecretFieldName(it.key()) && (it.value().isString() || it.value().isDouble());
            object.insert(redactSecrets(it.key()),
                          secret ? QJsonValue(QStringLiteral("[REDACTED]")) : redacted(it.value()));
        }
        return object;
    }
    return value;
}

// An exception_ptr shows its type only by being rethrown and caught, and error must not be null
// for that. typeid on the caught reference gives the dynamic type, so a std::runtime_error is not
// reported as std::exception.
QString exceptionTypeName(std::exception_ptr error)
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

// Retry-After wins when it is a whole number of seconds, zero included. A date or a negative
// number there falls through to the rate limit header, and nullopt means neither gave a number.
std::optional<int> retryAfterSeconds(const QByteArray &retryAfter, const QByteArray &rateLimits)
{
    bool ok = false;
    const int seconds = retryAfter.trimmed().toInt(&ok);
    if (ok && seconds >= 0)
        return seconds;
    // "60:error;transaction:organization, 2700:default:..." : the first limit's seconds.
    const QByteArray first = rateLimits.split(',').value(0).split(':').value(0).trimmed();
    const int limit = first.toInt(&ok);
    if (ok && limit >= 0)
        return limit;
    return std::nullopt;
}

// The DSN is parsed from options before options is moved from. Members are initialised in
// declaration order, so m_dsn has to be declared ahead of m_options.
ErrorReportingClient::ErrorReportingClient(Options options, QObject *parent)
    : QObject(parent)
    , m_dsn(ErrorReportingDsn::parse(options.dsn))
    , m_options(std::move(options))
{
    // A blank DSN turns reporting off silently, a malformed one with a warning. Either way no
    // network manager is made and send() drops events as "off".
    if (!m_options.dsn.trimmed().isEmpty() && !m_dsn)
        appLog().warning(QStringLiteral("ErrorReportingClient: the DSN is malformed; reporting is off"));
    if (m_dsn)
        m_network = new QNetworkAccessManager(this);
}

ErrorReportingClient::~ErrorReportingClient() = default;

void ErrorReportingClient::setClock(std::function<QDateTime()> clock)
{
    // An empty function brings back the system's UTC time, as now() tests for it. This clock also
    // times the rate limit, so setting it back lengthens a running hold-back.
    m_clock = std::move(clock);
}

QDateTime ErrorReportingClient::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void ErrorReportingClient::addBreadcrumb(Breadcrumb breadcrumb)
{
    try {
        if (!breadcrumb.timestamp.isValid())
            breadcrumb.timestamp = now();
        breadcrumb.message = redactSecrets(breadcrumb.message);
        m_breadcrumbs.push_back(std::move(breadcrumb));
        // The oldest breadcrumbs go first, so an event carries the latest breadcrumbLimit of them.
        while (m_breadcrumbs.size() > size_t(breadcrumbLimit))
            m_breadcrumbs.pop_front();
    } catch (...) {
        // Reporting never reaches the application's code.
    }
}

void ErrorReportingClient::captureEvent(ErrorEvent event)
{
    try {
        send(event);
    } catch (...) {
        // Reporting never reaches the application's code.
    }
}

void ErrorReportingClient::reportHttpFailure(int statusCode, const QByteArray &data, const QUrl &url)
{
    ErrorEvent event;
    event.logger = QStringLiteral("http");
    event.message = QStringLiteral("HTTP %1 from %2").arg(statusCode).arg(url.toString());
    QJsonObject context{{"message", event.message},
                        {"response_statusCode", statusCode},
                        {"response_data", QString::fromUtf8(data)},
                        {"request_url", url.toString()}};
    // A body that is not JSON parses to a null document, so the event then has just the raw text
    // in response_data.
    const QJsonDocument body = QJsonDocument::fromJson(data);
    if (body.isObject()) {
        const QJsonValue message = body.object().value(QStringLiteral("message"));
        // A null "message" counts as absent: {"message":null,"error":"gone"} yields "gone". With
        // neither field the value is undefined, and QJsonObject::insert then leaves the key out.
        context.insert(QStringLiteral("backend_error_message"),
                       message.isUndefined() || message.isNull() ? body.object().value(QStringLiteral("error"))
                                                                 : message);
    }
    event.tags.insert(event.logger, QStringLiteral("true"));
    event.contexts.insert(event.logger, context);
    captureEvent(event);
}

void ErrorReportingClient::reportUncaught(const QString &context, std::exception_ptr error)
{
    // Without the claim the method returns with no event built and no dropped signal.
    if (!claimReportOf(error))
        return;
    ErrorEvent event;
    event.logger = context;
    event.message = context + QStringLiteral(": uncaught error: ") + describeException(error);
    event.exceptionType = exceptionTypeName(error);
    event.exceptionValue = describeException(error);
    event.tags.insert(context, QStringLiteral("true"));
    event.contexts.insert(context, QJsonObject{{"message", event.message}});
    captureEvent(event);
}

QByteArray ErrorReportingClient::buildEnvelope(const ErrorEvent &event, const QString &eventId) const
{
    // Read once, so the payload's timestamp and the header's sent_at are the same instant.
    const QString sentAt = isoTime(now());
    const QJsonObject sdk{{"name", clientName}, {"version", m_options.release}};
    QJsonObject payload{{"event_id", eventId},
                        {"timestamp", sentAt},
                        {"platform", "native"},
                        {"level", event.level},
                        {"logger", event.logger},
                        {"release", m_options.release},
                        {"environment", m_options.environment},
                        {"message", QJsonObject{{"formatted", event.message}}},
                        {"tags", event.tags},
                        {"contexts", event.contexts},
                        {"sdk", sdk}};
    if (!event.exceptionType.isEmpty()) {
        payload.insert(
            QStringLiteral("exception"),
            QJsonObject{
                {"values", QJsonArray{QJsonObject{{"type", event.exceptionType}, {"value", event.exceptionValue}}}}});
    }
    QJsonArray crumbs;
    for (const Breadcrumb &crumb : m_breadcrumbs) {
        crumbs.append(QJsonObject{{"timestamp", isoTime(crumb.timestamp)},
                                  {"category", crumb.category},
                                  {"level", crumb.level},
                                  {"message", crumb.message},
                                  {"type", crumb.type}});
    }
    payload.insert(QStringLiteral("breadcrumbs"), QJsonObject{{"values", crumbs}});

    // Redaction comes after the payload is complete, so it also reaches tags, contexts and
    // breadcrumbs, and before the item header, whose length must be the byte count of the final
    // text. Compact JSON has no line breaks, which the newline-separated envelope relies on.
    const QByteArray item = QJsonDocument(redacted(payload).toObject()).toJson(QJsonDocument::Compact);
    const QJsonObject header{
        {"event_id", eventId}, {"sent_at", sentAt}, {"dsn", m_dsn ? m_dsn->text : QString()}, {"sdk", sdk}};
    const QJsonObject itemHeader{{"type", "event"}, {"length", item.size()}, {"content_type", "application/json"}};
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n'
        + QJsonDocument(itemHeader).toJson(QJsonDocument::Compact) + '\n' + item + '\n';
}

void ErrorReportingClient::send(const ErrorEvent &event)
{
    if (!m_dsn || !m_network) {
        emit dropped(QStringLiteral("off"));
        return;
    }
    // An invalid m_limitedUntil means that no limit has been set yet.
    if (m_limitedUntil.isValid() && now() < m_limitedUntil) {
        emit dropped(QStringLiteral("rate limited"));
        return;
    }
    if (m_inFlight >= inFlightLimit) {
        emit dropped(QStringLiteral("too many in flight"));
        return;
    }
    const QString eventId = QUuid::createUuid().toString(QUuid::Id128);
    QNetworkRequest request(m_dsn->envelopeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", m_dsn->authHeader(clientName + u'/' + m_options.release));
    // A transfer that stalls for 30 seconds is aborted and still emits finished, so a hung
    // connection cannot hold its place in m_inFlight for good.
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->post(request, buildEnvelope(event, eventId));
    ++m_inFlight;
    // With this as context object, the lambda is not called once the client is destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
}

void ErrorReportingClient::onReply(QNetworkReply *reply)
{
    --m_inFlight;
    reply->deleteLater();
    // Reads as 0 when no HTTP answer came, as after a timeout, because the attribute is then
    // unset.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 429 || status == 503) {
        const int seconds = retryAfterSeconds(reply->rawHeader("Retry-After"), reply->rawHeader("X-Sentry-Rate-Limits"))
                                .value_or(defaultHoldBackSeconds);
        const QDateTime until = now().addSecs(seconds);
        // Several posts can be open at once, so a reply may extend the hold-back but not shorten
        // it: with a limit until 12:05, a 60-second answer at 12:00 changes nothing.
        if (!m_limitedUntil.isValid() || until > m_limitedUntil)
            m_limitedUntil = until;
    } else if (status == 0 || status >= 400) {
        // Nothing the application could do about it; say so once per failure, locally only.
        appLog().debug(QStringLiteral("ErrorReportingClient: an event was not accepted: ") + reply->errorString());
    }
    // Emitted for refused and failed posts as well, so a receiver has to look at the status.
    emit delivered(status);
}
