#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Where error events go: the parts of a DSN ("https://<key>@<host>[:port][/<prefix>]/<project>").
struct ErrorReportingDsn {
    QString text; // the DSN as configured
    QString publicKey;
    QString projectId;
    QUrl envelopeUrl; // <scheme>://<host>[:port][/<prefix>]/api/<project>/envelope/

    // None for an empty or malformed DSN (reporting is then off).
    static std::optional<ErrorReportingDsn> parse(const QString &dsn);

    // The value of the X-Sentry-Auth header.
    QByteArray authHeader(const QString &client) const;
};
