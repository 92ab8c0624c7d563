#pragma once

#include <QString>

// Replaces every bearer token ("Bearer " and the token) by "Bearer [REDACTED]".
QString redactBearerTokens(const QString &text);

// What may leave the process in log lines, breadcrumbs and reports: bearer tokens and the
// password-reset token of the reset route ("recover-password-token/<token>") redacted.
QString redactSecrets(const QString &text);

// Whether a JSON field of this name holds a secret or a person's data: token, password,
// e-mail, secret and setup or API keys, in any case and inside longer names ("accessToken").
bool isSecretFieldName(QStringView name);

// The text with the value of every such JSON field ("email": "a@b.c", "token": 123) replaced
// by "[REDACTED]", in a whole JSON text and in JSON quoted inside another text alike.
QString redactSecretFields(const QString &text);
