/*
 * Sends a failure to both the log and the error reporter, and picks the service an action uses:
 * the one in the parts, or a fresh one made for that call.
 */
#include "screens/matches/match_details_parts.h"

#include "platform/error_reporter.h"
#include "platform/log_and_pass.h"
#include "services/match_service.h"
#include "services/user_service.h"

void reportMatchFailure(const QString &context, std::exception_ptr failure)
{
    logFailure(context, failure);
    errorReporter().reportUncaught(context, failure);
}

std::shared_ptr<MatchService> matchServiceOf(const MatchDetailsParts &parts)
{
    return parts.matches ? parts.matches : std::make_shared<MatchService>();
}

std::shared_ptr<UserService> userServiceOf(const MatchDetailsParts &parts)
{
    return parts.users ? parts.users : std::make_shared<UserService>();
}
