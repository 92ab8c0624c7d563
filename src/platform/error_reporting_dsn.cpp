/*
 * Takes a configured DSN apart and builds from its parts the envelope endpoint and the auth
 * header. Parsing is all or nothing: one failed check gives no value, so a parsed DSN has a key, a
 * project of digits and an endpoint.
 */
#include "platform/error_reporting_dsn.h"

std::optional<ErrorReportingDsn> ErrorReportingDsn::parse(const QString &dsn)
{
    const QString trimmed = dsn.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()
        || url.userName().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const QString project = path.mid(slash + 1);
    if (project.isEmpty())
        return std::nullopt;
    for (const QChar c : project) {
        if (!c.isDigit())
            return std::nullopt;
    }

    ErrorReportingDsn parsed;
    parsed.text = trimmed;
    parsed.publicKey = url.userName();
    parsed.projectId = project;
    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    endpoint.setPort(url.port());
    // For the path /pre/42 slash is 4, so the part before it is /pre and the endpoint path becomes
    // /pre/api/42/envelope/. For /42 that part is empty.
    endpoint.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    parsed.envelopeUrl = endpoint;
    return parsed;
}

QByteArray ErrorReportingDsn::authHeader(const QString &client) const
{
    return QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2").arg(client, publicKey).toUtf8();
}
