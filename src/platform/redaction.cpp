#include "platform/redaction.h"

#include <QRegularExpression>

QString redactBearerTokens(const QString &text)
{
    if (!text.contains(QLatin1String("Bearer")))
        return text;
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+[A-Za-z0-9\\-\\._~\\+\\/]+"));
    QString result = text;
    return result.replace(bearer, QStringLiteral("Bearer [REDACTED]"));
}

QString redactSecrets(const QString &text)
{
    // The reset link carries the token as a path segment, in routes, URLs and their
    // percent-encoded forms alike.
    static const QRegularExpression resetToken(QStringLiteral("(recover-password-token(?:/|%2F|%2f))[^/?#\\s\"']+"));
    QString result = redactBearerTokens(text);
    if (!result.contains(QLatin1String("recover-password-token"), Qt::CaseInsensitive))
        return result;
    return result.replace(resetToken, QStringLiteral("\\1[REDACTED]"));
}
