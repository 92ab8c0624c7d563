#include "services/password_recovery_service.h"

PasswordRecoveryService::PasswordRecoveryService()
    : m_client(createPlainHttpClient())
{
}

QCoro::Task<QJsonValue> PasswordRecoveryService::sendRecoveryEmail(QString email) const
{
    const HttpClient client = m_client;
    try {
        HttpRequest request = rest::request("POST", apiUrl() + QStringLiteral("/auth/recover-password-email"));
        request.json = QJsonObject{{QStringLiteral("email"), email}};
        const HttpResponse response = co_await client.send(request);
        co_return response.data;
    } catch (...) {
        throw ServiceFailure(failureText(std::current_exception()), std::current_exception());
    }
}
