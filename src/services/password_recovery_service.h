#pragma once

#include "services/rest_client.h"

#include <QJsonValue>

// Asks the backend for a password-recovery mail. Sends no token.
class PasswordRecoveryService
{
public:
    PasswordRecoveryService();

    // POST /auth/recover-password-email {"email"}; the decoded reply.
    // Style: wrap (ServiceFailure carrying the failure).
    QCoro::Task<QJsonValue> sendRecoveryEmail(QString email) const;

private:
    ServiceClients m_clients; // no storage: no call sends the token
};
