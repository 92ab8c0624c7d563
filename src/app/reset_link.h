#pragma once

#include <QString>

#include <optional>

// The URL scheme the e-mailed password-reset link opens the application with.
namespace resetlink {
inline constexpr auto scheme = "tervalin";
} // namespace resetlink

// The reset page's location for a link of our scheme that names it
// ("tervalin://auth/recover-password-token/<token>" or
// "tervalin:/auth/recover-password-token/<token>"); none for anything else:
// another scheme or route, extra segments, a query, or a token with
// characters a token never has.
std::optional<QString> resetLocationFromLink(const QString &link);
