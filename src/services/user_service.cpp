/*
 * Builds a rest::Call for each account operation and hands it to rest::call with a reader for the
 * reply and a failure style that decides what the caller sees when it fails. The methods differ
 * mainly in these parts. They share the clients and timeouts set once in the constructor, and
 * being const they change neither. Both searches run through getAuthorized and so share its
 * undecorated JSON result and its error-level logging.
 */
#include "services/user_service.h"

#include "platform/app_log.h"
#include "services/rest_call.h"
#include "services/rest_url.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Has an accented letter, so it must be decoded as UTF-8; read as Latin-1 that letter would come
// out as two wrong characters.
constexpr auto userInfoTimeoutMessage = "Conexión atascada al resolver red";
constexpr auto userInfoCancelReason = "Timeout from manual Future.timeout";

} // namespace

// The timeouts go to two places: the client factory, and m_timeouts, from which getUserInfo later
// takes the deadline of its own call.
UserService::UserService(std::shared_ptr<SecureStorage> storage, UserServiceTimeouts timeouts)
    : m_clients(createUserServiceClient(std::move(storage), timeouts))
    , m_timeouts(timeouts)
{
}

int UserService::uploadPercent(qint64 sent, qint64 total)
{
    // An unknown or empty total cannot be divided by and is reported as no progress.
    if (total <= 0)
        return 0;
    // Rounds to the nearest percent: 1 of 3 gives 33, 2 of 3 gives 67, and 999 of 1000 already
    // gives 100. The result stays within 0 to 100 as long as sent lies between 0 and total.
    return int(std::lround(double(sent) / double(total) * 100.0));
}

// Not a coroutine itself: the call is built at once, and the task returned is the one rest::call
// makes. The token belongs to this single call and leaves the shared clients as they are.
QCoro::Task<UserProfile> UserService::getUserInfoWithToken(QString token) const
{
    rest::Call call("GET", QStringLiteral("/user/info"));
    call.auth = rest::Auth::givenToken;
    call.token = token;
    return rest::call<UserProfile>(m_clients, std::move(call), rest::readModel<UserProfile>,
                                   rest::style::pass<UserProfile>());
}

QCoro::Task<UserProfile> UserService::getUserInfo() const
{
    rest::Call call("GET", QStringLiteral("/user/info"));
    // The client's own bounds do not cover a server that accepts and stays silent.
    call.deadline = rest::Deadline{m_timeouts.userInfo, QString::fromUtf8(userInfoTimeoutMessage),
                                   QLatin1String(userInfoCancelReason)};
    return rest::call<UserProfile>(m_clients, std::move(call), rest::readModel<UserProfile>,
                                   rest::style::logAndPass<UserProfile>(QStringLiteral("Error getting user info ")));
}

QCoro::Task<PublicUser> UserService::getUserById(QString id) const
{
    rest::consoleLine(QStringLiteral("Getting user info: ") + id);
    // The id becomes part of the path, so it is encoded first; a raw slash in it would start
    // another path segment.
    return rest::call<PublicUser>(m_clients,
                                  rest::Call("GET", QStringLiteral("/user/info/") + resturl::encodeSegment(id)),
                                  rest::readModel<PublicUser>, rest::style::pass<PublicUser>());
}

QCoro::Task<QList<PublicUser>> UserService::getUsersInfo(QStringList ids) const
{
    rest::consoleLine(QStringLiteral("Getting info of users: [") + ids.join(QStringLiteral(", ")) + u']');
    return rest::call<QList<PublicUser>>(
        m_clients,
        rest::Call("POST", QStringLiteral("/user/info/multiple"),
                   QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}}),
        rest::readModels<PublicUser>, rest::style::pass<QList<PublicUser>>());
}

// Expects the path without its leading slash, which is added here. The rest goes into the call
// unchanged, so callers encode the variable parts themselves, as the two searches do.
QCoro::Task<QJsonValue> UserService::getAuthorized(QString path) const
{
    return rest::call<QJsonValue>(
        m_clients, rest::Call("GET", u'/' + path), rest::body,
        rest::style::logAndPass<QJsonValue>(QStringLiteral("UserService: request failed: "), AppLogger::Level::error));
}

QCoro::Task<QJsonValue> UserService::searchUsers(QString text) const
{
    return getAuthorized(QStringLiteral("user/search/") + resturl::encodeSegment(text));
}

QCoro::Task<QJsonValue> UserService::searchUsersToInvite(QString text) const
{
    return getAuthorized(QStringLiteral("user/search-to-invite/") + resturl::encodeSegment(text));
}

QCoro::Task<ProfileImages> UserService::updateImage(QString imagePath, std::function<void(int)> progress) const
{
    rest::Call call("POST", QStringLiteral("/user/update-img"));
    call.multipart = QList<MultipartField>{MultipartField::file(QStringLiteral("image"), imagePath)};
    // The callback is copied into the lambda because reports arrive while the upload runs, when
    // this method's parameters may be gone. An empty callback is allowed and simply gets no
    // reports.
    call.onSendProgress = [progress](qint64 sent, qint64 total) {
        if (progress)
            progress(uploadPercent(sent, total));
    };
    return rest::call<ProfileImages>(
        m_clients, std::move(call), rest::readModel<ProfileImages>,
        rest::style::logAndPass<ProfileImages>(QStringLiteral("UserService: image upload failed: ")));
}

QCoro::Task<UserProfile> UserService::updateProfile(ProfileUpdate update) const
{
    // The profile form shows the backend's "message".
    const rest::FailureStyle<UserProfile> style = [](std::exception_ptr error) -> UserProfile {
        // Rethrowing gives access to the type behind the exception_ptr. A throw inside the first
        // handler is not caught by the catch (...) beside it, so the server's map gets out; an
        // HttpError without a JSON object, or another exception, goes on to the last throw.
        try {
            std::rethrow_exception(error);
        } catch (const HttpError &failure) {
            if (failure.response() && failure.response()->data.isObject())
                throw ErrorMapError(failure.response()->data.toObject(), error);
        } catch (...) {
        }
        // With no object from the server the map is made here, so the form still finds a
        // "message". The original error travels along as the second argument.
        throw ErrorMapError(QJsonObject{{QStringLiteral("message"), QLatin1String(rest::networkErrorCode)}}, error);
    };
    return rest::call<UserProfile>(m_clients, rest::Call("PUT", QStringLiteral("/user/update"), update.toJson()),
                                   rest::readModel<UserProfile>, style);
}

QCoro::Task<QJsonObject> UserService::updateUserFields(QJsonObject fields) const
{
    rest::Call call("PUT", QStringLiteral("/user/update"), fields);
    call.headers = {{"Content-Type", "application/json"}};
    return rest::call<QJsonObject>(m_clients, std::move(call), rest::expectObject,
                                   rest::style::logAndPass<QJsonObject>(
                                       QStringLiteral("UserService: field update failed: "), AppLogger::Level::error));
}

QCoro::Task<QJsonObject> UserService::deleteAccount(QString password) const
{
    rest::Call call("DELETE", QStringLiteral("/super/user"), QJsonObject{{QStringLiteral("password"), password}});
    // The body holds the account password, so the call is marked before it is moved into
    // rest::call.
    call.secretRequestBody = true;
    return rest::call<QJsonObject>(m_clients, std::move(call), rest::expectObject, rest::style::pass<QJsonObject>());
}
