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

namespace {

constexpr auto secretNames = "token|password|passwd|secret|e-?mail|setup_?key|api_?key";

} // namespace

bool isSecretFieldName(QStringView name)
{
    static const QRegularExpression secret(QString::fromLatin1(secretNames), QRegularExpression::CaseInsensitiveOption);
    return secret.match(name).hasMatch();
}

QString redactSecretFields(const QString &text)
{
    // A quoted name holding one of the words, a colon and a text or number value.
    static const QRegularExpression field(
        QStringLiteral("\"([^\"\\\\]*(?:%1)[^\"\\\\]*)\"(\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"|[-+0-9.eE]+)")
            .arg(QLatin1String(secretNames)),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(u'"') || !text.contains(u':'))
        return text;
    QString result = text;
    return result.replace(field, QStringLiteral("\"\\1\"\\2\"[REDACTED]\""));
}
