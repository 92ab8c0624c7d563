#pragma once

#include "models/route_names.h"
#include "router/router.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The stored sign-in token, or none. Must not fail.
using TokenReader = std::function<QCoro::Task<std::optional<QString>>()>;

// The pages shown to signed-out users: "/welcome", "/login", "/register",
// "/recover-password" and everything under the reset-token prefix.
bool isSignOutPage(const QString &path);

// The location as logs and breadcrumbs may show it: a reset link's token lets
// whoever holds it set the account's password, so it is replaced.
QString redactLocation(const QString &location);

// Keeps signed-out users on the sign-in pages and signed-in users off them:
// the location to go to instead, or none. A failing reader counts as no token.
QCoro::Task<std::optional<QString>> authRedirect(QString path, TokenReader readToken);

// authRedirect as the router's redirect.
Router::Redirect makeAuthRedirect(TokenReader readToken);
