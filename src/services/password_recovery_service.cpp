/*
 * Posts an email address to the recovery endpoint using clients built without a storage.
 */
#include "services/password_recovery_service.h"

#include "services/rest_call.h"

PasswordRecoveryService::PasswordRecoveryService()
    : m_clients{nullptr, createPlainHttpClient()}
{
}

QCoro::Task<QJsonValue> PasswordRecoveryService::sendRecoveryEmail(QString email) const
{
    rest::Call call("POST", QStringLiteral("/auth/recover-password-email"),
                    QJsonObject{{QStringLiteral("email"), email}});
    // Keeps rest::send from asking storedBearer for a token, as the storage is null.
    call.auth = rest::Auth::none;
    return rest::call<QJsonValue>(m_clients, std::move(call), rest::body, rest::style::wrap<QJsonValue>());
}
