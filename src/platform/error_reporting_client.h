#pragma once

#include "platform/error_reporter.h"
#include "platform/error_reporting_dsn.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One step that led up to an error: a log line of main's logger, a navigation.
struct Breadcrumb {
    QDateTime timestamp;
    QString category;
    QString level; // "debug", "info", "warning", "error" or "fatal"
    QString message;
    QString type = QStringLiteral("default");
};

// One error as it is reported.
struct ErrorEvent {
    QString level = QStringLiteral("error");
    QString logger;
    QString message;
    QString exceptionType; // empty: the event carries only its message
    QString exceptionValue;
    QJsonObject tags;
    QJsonObject contexts;
};

// Our client of the error-reporting service: envelopes POSTed to the DSN's endpoint with
// the auth header, over Qt Network. It never throws and never waits: sending happens on the
// event loop, a reply is only read for its rate limit, and while the service asks us to
// hold back (429 with Retry-After, 503) events are dropped. Every text that leaves goes
// through redactSecrets. No screen recording exists.
class ErrorReportingClient : public QObject, public ErrorReporter
{
    Q_OBJECT

public:
    static constexpr int breadcrumbLimit = 100;
    // Events in flight at once; more are dropped rather than queued without end.
    static constexpr int inFlightLimit = 16;

    struct Options {
        QString dsn; // empty: reporting is off
        QString release;
        QString environment = QStringLiteral("production");
    };

    explicit ErrorReportingClient(Options options, QObject *parent = nullptr);
    ~ErrorReportingClient() override;

    bool isEnabled() const { return m_dsn.has_value(); }
    const std::optional<ErrorReportingDsn> &dsn() const { return m_dsn; }

    // Kept in a ring of the last breadcrumbLimit; attached to every later event.
    void addBreadcrumb(Breadcrumb breadcrumb);
    const std::deque<Breadcrumb> &breadcrumbs() const { return m_breadcrumbs; }
    void captureEvent(ErrorEvent event);

    void reportHttpFailure(int statusCode, const QByteArray &data, const QUrl &url) override;
    void reportUncaught(const QString &context, std::exception_ptr error) override;

    // The time source of timestamps and rate limits (tests move it by hand).
    void setClock(std::function<QDateTime()> clock);
    // Events are held back until then (invalid when not limited).
    QDateTime limitedUntil() const { return m_limitedUntil; }

    // The envelope of one event, as it is sent (for inspection).
    QByteArray buildEnvelope(const ErrorEvent &event, const QString &eventId) const;

signals:
    // A POST finished: its HTTP status, 0 when no reply arrived.
    void delivered(int status);
    // An event was not sent (off, rate limited, too many in flight).
    void dropped(const QString &reason);

private:
    void send(const ErrorEvent &event);
    void onReply(QNetworkReply *reply);
    QDateTime now() const;

    std::optional<ErrorReportingDsn> m_dsn;
    Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    std::deque<Breadcrumb> m_breadcrumbs;
    std::function<QDateTime()> m_clock;
    QDateTime m_limitedUntil;
    int m_inFlight = 0;
};

// Reads a Retry-After (seconds) or the first limit of an X-Sentry-Rate-Limits header;
// none when neither gives a number.
std::optional<int> retryAfterSeconds(const QByteArray &retryAfter, const QByteArray &rateLimits);
