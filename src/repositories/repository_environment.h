#pragma once

#include "platform/secure_storage.h"

#include <QDateTime>

#include <functional>
#include <memory>

// What the repositories share besides the database: the secure store that their REST
// services take the token from (and that holds "userId"), and the clock that decides
// whether a cached row is still fresh. Tests hand in a store of their own and a clock
// they can move.
struct RepositoryEnvironment {
    std::shared_ptr<SecureStorage> storage;
    std::function<QDateTime()> clock;

    // UTC: rows keep the instant only, and the local zone costs a conversion each time.
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTimeUtc(); }

    // The store registered in serviceLocator() and the system clock.
    static RepositoryEnvironment standard() { return {secureStorage(), {}}; }
};
