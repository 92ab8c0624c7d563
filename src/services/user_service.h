#pragma once

#include "models/profile_images.h"
#include "models/public_user.h"
#include "models/user_profile.h"
#include "services/profile_update.h"
#include "services/rest_client.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <functional>

// The signed-in user's account: profile, avatar, platforms, look-ups and
// searches of other users, account deletion. Its client bounds its waits, hands
// 5xx replies to the error reporter and words failures with a reply as
// "Backend Error [status]: body".
class UserService
{
public:
    // The storage defaults to the one registered in serviceLocator().
    explicit UserService(std::shared_ptr<SecureStorage> storage = secureStorage(), UserServiceTimeouts timeouts = {});

    // GET /user/info with the given token. Style: pass.
    QCoro::Task<UserProfile> getUserInfoWithToken(QString token) const;
    // GET /user/info, the whole call capped (15 s by default). Style: log and pass.
    QCoro::Task<UserProfile> getUserInfo() const;
    // GET /user/info/<id>. Style: pass.
    QCoro::Task<PublicUser> getUserById(QString id) const;
    // POST /user/info/multiple {"ids"}. Style: pass.
    QCoro::Task<QList<PublicUser>> getUsersInfo(QStringList ids) const;
    // GET /<path>; the decoded body. Style: log and pass (error level).
    QCoro::Task<QJsonValue> getAuthorized(QString path) const;
    // An array of users found, or an object for none.
    QCoro::Task<QJsonValue> searchUsers(QString text) const;
    QCoro::Task<QJsonValue> searchUsersToInvite(QString text) const;
    // POST /user/update-img, multipart "image"; progress gets whole percents.
    // Style: log and pass.
    QCoro::Task<ProfileImages> updateImage(QString imagePath, std::function<void(int)> progress) const;
    // PUT /user/update. Style: thrown map (ErrorMapError).
    QCoro::Task<UserProfile> updateProfile(ProfileUpdate update) const;
    // PUT /user/update with the caller's map. Style: log and pass (error level).
    QCoro::Task<QJsonObject> updateUserFields(QJsonObject fields) const;
    // DELETE /super/user {"password"}. Style: pass.
    QCoro::Task<QJsonObject> deleteAccount(QString password) const;

    // One upload report: sent / total as a whole percent.
    static int uploadPercent(qint64 sent, qint64 total);

private:
    ServiceClients m_clients;
    UserServiceTimeouts m_timeouts;
};
