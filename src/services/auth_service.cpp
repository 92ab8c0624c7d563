#include "services/auth_service.h"

#include "models/json_read.h"
#include "platform/app_log.h"
#include "services/rest_url.h"
#include "services/sockets_service.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {

// The values a successful sign-in or sign-up stores, checked before anything
// is written so that a half-formed reply never leaves a token without a user.
struct SignInState {
    QString token;
    QString userId;
};

SignInState signInState(const QJsonObject &reply)
{
    const QString token = readText(reply, "token");
    const QJsonObject user = readObject(reply, "user");
    return SignInState{token, readText(user, "_id")};
}

QCoro::Task<> storeSignIn(std::shared_ptr<SecureStorage> storage, SignInState state)
{
    co_await storage->write(QString::fromLatin1(securekeys::token), state.token);
    co_await storage->write(QString::fromLatin1(securekeys::userId), state.userId);
}

QCoro::Task<> startServices(const ServicesStarter &starter)
{
    if (!starter)
        co_return;
    try {
        co_await starter();
    } catch (...) {
        // The starter is not supposed to fail; sign-in stands either way.
        appLog().error(QStringLiteral("AuthService: starting the services failed: "), std::current_exception());
    }
}

QCoro::Task<> pause(std::chrono::milliseconds length)
{
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(length);
    co_await timer;
}

} // namespace

AuthService::AuthService(std::shared_ptr<SecureStorage> storage, ServicesStarter startServices,
                         std::chrono::milliseconds signUpPause)
    : m_clients(createServiceClients(std::move(storage)))
    , m_startServices(startServices ? std::move(startServices) : ServicesStarter(&startServicesWithStoredToken))
    , m_signUpPause(signUpPause)
{
}

QCoro::Task<QJsonObject> AuthService::signIn(QString username, QString password) const
{
    const ServiceClients clients = m_clients;
    const ServicesStarter starter = m_startServices;
    try {
        HttpRequest request = rest::request("POST", apiUrl() + QStringLiteral("/auth/sign-in"));
        request.json = QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
        request.secretRequestBody = true;
        request.secretReplyBody = true;
        const HttpResponse response = co_await clients.client.send(request);
        const QJsonObject reply = rest::expectObject(response.data);
        if (reply.contains(QStringLiteral("token"))) {
            co_await storeSignIn(clients.storage, signInState(reply));
            co_await startServices(starter);
        }
        co_return reply;
    } catch (...) {
        appLog().warning(QStringLiteral("AuthService: sign-in failed: ") + failureText(std::current_exception()));
        co_return rest::answerMap(std::current_exception());
    }
}

QCoro::Task<QJsonObject> AuthService::signUp(RegisterRequest registerRequest) const
{
    const ServiceClients clients = m_clients;
    const ServicesStarter starter = m_startServices;
    const auto signUpPause = m_signUpPause;
    try {
        HttpRequest request = rest::request("POST", apiUrl() + QStringLiteral("/auth/sign-up"));
        request.headers.emplaceBack("Content-Type", "application/json");
        request.json = registerRequest.toJson();
        request.secretRequestBody = true;
        request.secretReplyBody = true;
        const HttpResponse response = co_await clients.client.send(request);
        const QJsonObject reply = rest::expectObject(response.data);
        if (reply.contains(QStringLiteral("user"))) {
            co_await storeSignIn(clients.storage, signInState(reply));
            co_await pause(signUpPause);
            co_await startServices(starter);
        }
        co_return reply;
    } catch (...) {
        appLog().warning(QStringLiteral("AuthService: sign-up failed: ") + failureText(std::current_exception()));
        co_return rest::answerMap(std::current_exception());
    }
}

QCoro::Task<QJsonObject> AuthService::userExists(QString username, QString email) const
{
    const ServiceClients clients = m_clients;
    try {
        const HttpResponse response = co_await clients.client.send(
            rest::request("GET", apiUrl() + QStringLiteral("/user/user-exists/") + resturl::encodeSegment(username)
                                     + u'/' + resturl::encodeSegment(email)));
        const QJsonObject reply = rest::expectObject(response.data);
        co_return reply.contains(QStringLiteral("error")) ? reply : QJsonObject{};
    } catch (...) {
        appLog().warning(QStringLiteral("AuthService: name check failed: ") + failureText(std::current_exception()));
        co_return rest::answerMap(std::current_exception());
    }
}

QCoro::Task<QJsonObject> AuthService::updatePassword(QJsonObject body, QString resetToken) const
{
    const ServiceClients clients = m_clients;
    try {
        HttpRequest request =
            rest::authorized("PATCH", apiUrl() + QStringLiteral("/auth/update-password"), rest::bearer(resetToken));
        request.headers.emplaceBack("Content-Type", "application/json");
        request.json = body;
        request.secretRequestBody = true;
        request.secretReplyBody = true;
        const HttpResponse response = co_await clients.client.send(request);
        co_return rest::expectObject(response.data);
    } catch (...) {
        rest::consoleFailure(QStringLiteral("AuthService: password update failed: ")
                             + failureText(std::current_exception()));
        throw;
    }
}
