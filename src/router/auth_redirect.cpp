/*
 * Decides from the presence of a token whether a requested path stands or is swapped for the
 * welcome or home page. makeAuthRedirect wraps that decision for the router, which asks again
 * after a swap; welcome is itself a sign-out page, so the second answer there is none.
 */
#include "router/auth_redirect.h"

#include "platform/app_log.h"
#include "platform/log_and_pass.h"

#include <QStringList>

bool isSignOutPage(const QString &path)
{
    // These pages must match in full, so "/login/x" is not one; the reset page matches by prefix
    // because a token follows it.
    static const QStringList exact{QString::fromLatin1(routes::welcome), QString::fromLatin1(routes::login),
                                   QString::fromLatin1(routes::registerPage),
                                   QString::fromLatin1(routes::recoverPassword)};
    return exact.contains(path) || path.startsWith(QLatin1String(routes::resetTokenPrefix));
}

QString redactLocation(const QString &location)
{
    const QString prefix = QString::fromLatin1(routes::resetTokenPrefix) + QLatin1Char('/');
    // The bare prefix holds no token and is returned unchanged.
    if (location.startsWith(prefix) && location.size() > prefix.size())
        return prefix + QStringLiteral("[REDACTED]");
    return location;
}

QCoro::Task<std::optional<QString>> authRedirect(QString path, TokenReader readToken)
{
    appLog().info(QStringLiteral("Redirecting to ") + redactLocation(path));
    std::optional<QString> token;
    try {
        if (readToken) {
            auto pending = readToken();
            token = co_await std::move(pending);
        }
    } catch (...) {
        logFailure(QStringLiteral("authRedirect: cannot read the token: "), std::current_exception(),
                   AppLogger::Level::warning);
        // A failed read ends as signed out, so it leads to the welcome page and not to the
        // router's error screen.
        token.reset();
    }
    const bool root = path == QLatin1String(routes::root);
    if (!token) {
        if (root || !isSignOutPage(path))
            co_return QString::fromLatin1(routes::welcome);
        co_return std::nullopt;
    }
    if (root || isSignOutPage(path))
        co_return QString::fromLatin1(routes::homeUser);
    co_return std::nullopt;
}

Router::Redirect makeAuthRedirect(TokenReader readToken)
{
    return [readToken = std::move(readToken)](const RedirectRequest &request) {
        // The path and the reader are copied into the coroutine's by-value parameters, so the task
        // does not need the request to outlive this call.
        return authRedirect(request.path, readToken);
    };
}
