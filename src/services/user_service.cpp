#include "services/user_service.h"

#include "platform/app_log.h"
#include "services/rest_url.h"

#include <QJsonArray>
#include <QTimer>

#include <cmath>

namespace {

constexpr auto userInfoTimeoutMessage = "Conexión atascada al resolver red";
constexpr auto userInfoCancelReason = "Timeout from manual Future.timeout";

} // namespace

UserService::UserService(std::shared_ptr<SecureStorage> storage, UserServiceTimeouts timeouts)
    : m_clients(createUserServiceClient(std::move(storage), timeouts))
    , m_timeouts(timeouts)
{
}

int UserService::uploadPercent(qint64 sent, qint64 total)
{
    if (total <= 0)
        return 0;
    return int(std::lround(double(sent) / double(total) * 100.0));
}

QCoro::Task<UserProfile> UserService::getUserInfoWithToken(QString token) const
{
    const ServiceClients clients = m_clients;
    const HttpResponse response =
        co_await clients.client.send(rest::authorized("GET", apiUrl() + QStringLiteral("/user/info"), rest::bearer(token)));
    co_return rest::readModel<UserProfile>(response.data);
}

QCoro::Task<UserProfile> UserService::getUserInfo() const
{
    const ServiceClients clients = m_clients;
    const auto cap = m_timeouts.userInfo;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const QString url = apiUrl() + QStringLiteral("/user/info");
        HttpRequest request = rest::authorized("GET", url, bearer);
        request.cancelToken = std::make_shared<CancelToken>();

        // The client's own bounds do not cover a server that accepts and stays silent.
        auto timedOut = std::make_shared<bool>(false);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, request.cancelToken.get(),
                         [token = request.cancelToken.get(), timedOut] {
                             *timedOut = true;
                             token->cancel(QLatin1String(userInfoCancelReason));
                         });
        timer.start(cap);
        HttpResponse response;
        try {
            response = co_await clients.client.send(request);
        } catch (const HttpError &error) {
            if (*timedOut)
                throw HttpError(HttpFailureKind::connectionTimeout, QString::fromUtf8(userInfoTimeoutMessage), "GET",
                                QUrl(url));
            throw;
        }
        timer.stop();
        co_return rest::readModel<UserProfile>(response.data);
    } catch (...) {
        rest::consoleFailure(QStringLiteral("Error getting user info ") + failureText(std::current_exception()));
        throw;
    }
}

QCoro::Task<PublicUser> UserService::getUserById(QString id) const
{
    const ServiceClients clients = m_clients;
    rest::consoleLine(QStringLiteral("Getting user info: ") + id);
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    const HttpResponse response = co_await clients.client.send(
        rest::authorized("GET", apiUrl() + QStringLiteral("/user/info/") + resturl::encodeSegment(id), bearer));
    co_return rest::readModel<PublicUser>(response.data);
}

QCoro::Task<QList<PublicUser>> UserService::getUsersInfo(QStringList ids) const
{
    const ServiceClients clients = m_clients;
    rest::consoleLine(QStringLiteral("Getting info of users: [") + ids.join(QStringLiteral(", ")) + u']');
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    HttpRequest request = rest::authorized("POST", apiUrl() + QStringLiteral("/user/info/multiple"), bearer);
    request.json = QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    const HttpResponse response = co_await clients.client.send(request);
    co_return rest::readModels<PublicUser>(response.data);
}

QCoro::Task<QJsonValue> UserService::getAuthorized(QString path) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        const HttpResponse response =
            co_await clients.client.send(rest::authorized("GET", apiUrl() + u'/' + path, bearer));
        co_return response.data;
    } catch (...) {
        appLog().error(QStringLiteral("UserService: request failed: "), std::current_exception());
        throw;
    }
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
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request = rest::authorized("POST", apiUrl() + QStringLiteral("/user/update-img"), bearer);
        request.multipart = QList<MultipartField>{MultipartField::file(QStringLiteral("image"), imagePath)};
        request.onSendProgress = [progress](qint64 sent, qint64 total) {
            if (progress)
                progress(uploadPercent(sent, total));
            rest::consoleLine(QString::number(double(sent) / 1024.0) + u' ' + QString::number(double(total) / 1024.0));
        };
        const HttpResponse response = co_await clients.client.send(request);
        co_return rest::readModel<ProfileImages>(response.data);
    } catch (...) {
        rest::consoleFailure(QStringLiteral("UserService: image upload failed: ") + failureText(std::current_exception()));
        throw;
    }
}

QCoro::Task<UserProfile> UserService::updateProfile(ProfileUpdate update) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request = rest::authorized("PUT", apiUrl() + QStringLiteral("/user/update"), bearer);
        request.json = update.toJson();
        const HttpResponse response = co_await clients.client.send(request);
        co_return rest::readModel<UserProfile>(response.data);
    } catch (const HttpError &error) {
        // The profile form shows the backend's "message".
        if (error.response() && error.response()->data.isObject())
            throw ErrorMapError(error.response()->data.toObject());
        throw ErrorMapError(QJsonObject{{QStringLiteral("message"), QLatin1String(rest::networkErrorCode)}});
    } catch (...) {
        throw ErrorMapError(QJsonObject{{QStringLiteral("message"), QLatin1String(rest::networkErrorCode)}});
    }
}

QCoro::Task<QJsonObject> UserService::updateUserFields(QJsonObject fields) const
{
    const ServiceClients clients = m_clients;
    try {
        const QByteArray bearer = co_await rest::storedBearer(clients.storage);
        HttpRequest request = rest::authorized("PUT", apiUrl() + QStringLiteral("/user/update"), bearer);
        request.headers.emplaceBack("Content-Type", "application/json");
        request.json = fields;
        const HttpResponse response = co_await clients.client.send(request);
        co_return rest::expectObject(response.data);
    } catch (...) {
        appLog().error(QStringLiteral("UserService: field update failed: "), std::current_exception());
        throw;
    }
}

QCoro::Task<QJsonObject> UserService::deleteAccount(QString password) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    HttpRequest request = rest::authorized("DELETE", apiUrl() + QStringLiteral("/super/user"), bearer);
    request.json = QJsonObject{{QStringLiteral("password"), password}};
    request.secretRequestBody = true;
    const HttpResponse response = co_await clients.client.send(request);
    co_return rest::expectObject(response.data);
}
