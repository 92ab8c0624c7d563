#pragma once

#include "services/register_request.h"
#include "services/rest_client.h"

#include <QJsonObject>

#include <chrono>
#include <functional>

// Starts desktop notifications and the realtime connection once a token is
// stored; completes with nothing and never fails.
using ServicesStarter = std::function<QCoro::Task<>()>;

// The user that a sign-in, sign-up or password-reset reply signs in.
struct SignedInUser {
    QString token;
    QString userId;
};

// Read from such a reply ("token" and "user"."_id"); fails with ModelError when either
// is missing, so that a half-formed reply never leaves a token without a user.
SignedInUser signedInUserFrom(const QJsonObject &reply);

// Writes a signed-in user's credentials: the one place that stores them.
QCoro::Task<> storeSignedInUser(std::shared_ptr<SecureStorage> storage, SignedInUser user);

// Takes a signed-in user in: stores the credentials, waits the pause, then starts what a
// signed-in user runs. Its failures are passed on.
using SignInTaker = std::function<QCoro::Task<>(SignedInUser user, std::chrono::milliseconds pause)>;

// Sign-in, sign-up, the free-name test and setting a new password. Sign-in and
// sign-up store "token" and "userId", then start the services. Their failures
// come back as answer maps, never as exceptions.
class AuthService
{
public:
    // No starter: startServicesWithStoredToken. The storage defaults to the one
    // registered in serviceLocator().
    explicit AuthService(std::shared_ptr<SecureStorage> storage = secureStorage(), ServicesStarter startServices = {},
                         std::chrono::milliseconds signUpPause = std::chrono::milliseconds(300));
    // A sign-in or sign-up that succeeded goes to takeSignIn (the application's session).
    AuthService(std::shared_ptr<SecureStorage> storage, SignInTaker takeSignIn,
                std::chrono::milliseconds signUpPause = std::chrono::milliseconds(300));

    // POST /auth/sign-in. Style: answer map {"error": true, "message"}.
    QCoro::Task<QJsonObject> signIn(QString username, QString password) const;
    // POST /auth/sign-up. Style: answer map.
    QCoro::Task<QJsonObject> signUp(RegisterRequest request) const;
    // GET /user/user-exists/<username>/<email>: the reply when it holds "error",
    // else an empty map. Style: answer map.
    QCoro::Task<QJsonObject> userExists(QString username, QString email) const;
    // PATCH /auth/update-password with the reset token. Style: log and pass.
    QCoro::Task<QJsonObject> updatePassword(QJsonObject body, QString resetToken) const;

private:
    ServiceClients m_clients;
    SignInTaker m_takeSignIn;
    std::chrono::milliseconds m_signUpPause;
};
