#include "app/reset_link.h"

#include "models/route_names.h"

#include <QRegularExpression>
#include <QUrl>

std::optional<QString> resetLocationFromLink(const QString &link)
{
    if (link.size() > 4096)
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String(resetlink::scheme) || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty() || url.port() != -1)
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    const QString location = url.host().isEmpty() ? path : QLatin1Char('/') + url.host() + path;
    // Tokens are URL-safe text (a JWT or a random key): nothing that could
    // reach another route or carry a second path segment.
    static const QRegularExpression resetRoute(
        QStringLiteral("^/auth/recover-password-token/[A-Za-z0-9._~-]{1,2048}$"));
    if (!resetRoute.match(location).hasMatch())
        return std::nullopt;
    return location;
}
