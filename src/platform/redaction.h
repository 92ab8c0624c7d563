#pragma once

#include <QString>

// Replaces every bearer token ("Bearer " and the token) by "Bearer [REDACTED]".
QString redactBearerTokens(const QString &text);

// What may leave the process in log lines, breadcrumbs and reports: bearer tokens and the
// password-reset token of the reset route ("recover-password-token/<token>") redacted.
QString redactSecrets(const QString &text);
