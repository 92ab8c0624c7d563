/*
 * Talks to the sign-in, sign-up, name-check and password endpoints and takes a newly signed-in
 * user in. signIn() and signUp() send the request, read the token and user id from the reply and
 * hand them to m_takeSignIn, which is either the caller's function or a built-in one that stores
 * the credentials, pauses and starts the services. A failure in that second step is turned into
 * the same kind of answer map as a failed request. userExists() and updatePassword() only make
 * their call and store nothing.
 */
#include "services/auth_service.h"

#include "models/json_read.h"
#include "platform/log_and_pass.h"
#include "services/rest_call.h"
#include "services/rest_url.h"
#include "services/sockets_service.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {

// An empty starter counts as nothing to do. The starter is taken by reference, which holds because
// storeAndStart() keeps it in its own frame and awaits this task to its end.
QCoro::Task<> startServices(const ServicesStarter &starter)
{
    if (!starter)
        co_return;
    try {
        co_await starter();
    } catch (...) {
        // The starter is not supposed to fail; sign-in stands either way.
        logFailure(QStringLiteral("AuthService: starting the services failed: "), std::current_exception());
    }
}

// A length of zero or less returns at once without a timer; signIn() relies on this by passing 0.
QCoro::Task<> pause(std::chrono::milliseconds length)
{
    if (length <= std::chrono::milliseconds(0))
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    timer.setTimerType(Qt::PreciseTimer);
    // The timer has to be running before it is awaited, as an inactive one would not be waited
    // for.
    timer.start(length);
    co_await timer;
}

// Without a session to hand the user to: store, pause, start the services.
QCoro::Task<> storeAndStart(std::shared_ptr<SecureStorage> storage, ServicesStarter starter, SignedInUser user,
                            std::chrono::milliseconds length)
{
    // The credentials are written first because the default starter works with the stored token. A
    // failed write leaves here as an exception, and neither the pause nor the start follows.
    co_await storeSignedInUser(std::move(storage), std::move(user));
    co_await pause(length);
    co_await startServices(starter);
}

} // namespace

// Both values are read before anything is stored: {"token": "t", "user": {"_id": "7"}} gives the
// token "t" and the user id "7".
SignedInUser signedInUserFrom(const QJsonObject &reply)
{
    const QString token = readText(reply, "token");
    const QJsonObject user = readObject(reply, "user");
    return SignedInUser{token, readText(user, "_id")};
}

// The parameters are taken by value because the coroutine may outlive the caller's arguments. The
// writes run one after the other, and a failure of either reaches the caller.
QCoro::Task<> storeSignedInUser(std::shared_ptr<SecureStorage> storage, SignedInUser user)
{
    co_await storage->write(QString::fromLatin1(securekeys::token), user.token);
    co_await storage->write(QString::fromLatin1(securekeys::userId), user.userId);
}

AuthService::AuthService(std::shared_ptr<SecureStorage> storage, ServicesStarter startServices,
                         std::chrono::milliseconds signUpPause)
    : m_clients(createServiceClients(storage))
    , m_signUpPause(signUpPause)
{
    const ServicesStarter starter
        = startServices ? std::move(startServices) : ServicesStarter(&startServicesWithStoredToken);
    // The lambda captures the storage and the starter, not this, and storeAndStart() takes its own
    // copies, so a sign-in under way does not depend on the service object.
    m_takeSignIn = [storage, starter](SignedInUser user, std::chrono::milliseconds length) {
        return storeAndStart(storage, starter, std::move(user), length);
    };
}

AuthService::AuthService(std::shared_ptr<SecureStorage> storage, SignInTaker takeSignIn,
                         std::chrono::milliseconds signUpPause)
    : m_clients(createServiceClients(std::move(storage)))
    , m_takeSignIn(std::move(takeSignIn))
    , m_signUpPause(signUpPause)
{
}

QCoro::Task<QJsonObject> AuthService::signIn(QString username, QString password) const
{
    // Copied before the first wait: the service may be gone when the reply arrives, and its
    // members with it.
    const ServiceClients clients = m_clients;
    const SignInTaker take = m_takeSignIn;
    rest::Call call("POST", QStringLiteral("/auth/sign-in"),
                    QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}});
    // The request carries a password and the reply a token, so no stored token is sent along and
    // both bodies are marked secret.
    call.auth = rest::Auth::none;
    call.secretRequestBody = true;
    call.secretReplyBody = true;
    const rest::FailureStyle<QJsonObject> style
        = rest::style::answerMap(QStringLiteral("AuthService: sign-in failed: "));
    // A failure answers with a map that holds no "token".
    const QJsonObject reply = co_await rest::call<QJsonObject>(clients, std::move(call), rest::expectObject, style);
    if (!reply.contains(QStringLiteral("token")))
        co_return reply;
    // The failure is kept and passed through the same style as a failed request, so the caller has
    // only one form of error to handle.
    std::exception_ptr failure;
    try {
        co_await take(signedInUserFrom(reply), std::chrono::milliseconds(0));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return style(failure);
    co_return reply;
}

// Works like signIn(), but accepts the reply by its "user" entry and lets m_signUpPause, 300 ms by
// default, pass between storing the credentials and starting the services.
QCoro::Task<QJsonObject> AuthService::signUp(RegisterRequest registerRequest) const
{
    const ServiceClients clients = m_clients;
    const SignInTaker take = m_takeSignIn;
    const auto signUpPause = m_signUpPause;
    rest::Call call("POST", QStringLiteral("/auth/sign-up"), registerRequest.toJson());
    call.auth = rest::Auth::none;
    call.headers = {{"Content-Type", "application/json"}};
    call.secretRequestBody = true;
    call.secretReplyBody = true;
    const rest::FailureStyle<QJsonObject> style
        = rest::style::answerMap(QStringLiteral("AuthService: sign-up failed: "));
    // A failure answers with a map that holds no "user".
    const QJsonObject reply = co_await rest::call<QJsonObject>(clients, std::move(call), rest::expectObject, style);
    if (!reply.contains(QStringLiteral("user")))
        co_return reply;
    // A reply with "user" but without a token fails in signedInUserFrom(), before anything is
    // stored, and ends as an answer map too.
    std::exception_ptr failure;
    try {
        co_await take(signedInUserFrom(reply), signUpPause);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return style(failure);
    co_return reply;
}

QCoro::Task<QJsonObject> AuthService::userExists(QString username, QString email) const
{
    // Name and address are separate path segments and are encoded one by one; a bare "/" in either
    // would otherwise shift the segments.
    rest::Call call("GET",
                    QStringLiteral("/user/user-exists/") + resturl::encodeSegment(username) + u'/'
                        + resturl::encodeSegment(email));
    call.auth = rest::Auth::none;
    // Reduces the reply to what callers test: an object with "error" is returned whole, any other
    // object becomes an empty map.
    const rest::Reader<QJsonObject> read = [](const QJsonValue &data) {
        const QJsonObject reply = rest::expectObject(data);
        return reply.contains(QStringLiteral("error")) ? reply : QJsonObject{};
    };
    return rest::call<QJsonObject>(m_clients, std::move(call), read,
                                   rest::style::answerMap(QStringLiteral("AuthService: name check failed: ")));
}

// Sends the given reset token instead of a stored one. Failures leave as exceptions here, unlike
// those of the other three calls, so the caller has to catch them.
QCoro::Task<QJsonObject> AuthService::updatePassword(QJsonObject body, QString resetToken) const
{
    rest::Call call("PATCH", QStringLiteral("/auth/update-password"), body);
    call.auth = rest::Auth::givenToken;
    call.token = resetToken;
    call.headers = {{"Content-Type", "application/json"}};
    call.secretRequestBody = true;
    call.secretReplyBody = true;
    return rest::call<QJsonObject>(
        m_clients, std::move(call), rest::expectObject,
        rest::style::logAndPass<QJsonObject>(QStringLiteral("AuthService: password update failed: ")));
}
