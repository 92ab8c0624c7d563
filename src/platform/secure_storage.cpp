/*
 * Lists the key constants as strings and hands out the SecureStorage held by the service locator,
 * sharing its ownership.
 */
#include "platform/secure_storage.h"

#include "platform/service_locator.h"

namespace securekeys {

QStringList all()
{
    return {QString::fromLatin1(token), QString::fromLatin1(userId), QString::fromLatin1(username),
            QString::fromLatin1(lastSyncDate)};
}

} // namespace securekeys

std::shared_ptr<SecureStorage> secureStorage()
{
    return serviceLocator().getShared<SecureStorage>();
}
