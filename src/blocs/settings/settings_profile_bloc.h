#pragma once

#include "platform/bloc.h"

#include <QString>

#include <memory>

class UserProfileBloc;
class UserService;

enum class SettingsProfileStatus { loading, loaded, failed };

// The edit-profile page's own load of the signed-in user's profile.
struct SettingsProfileState {
    SettingsProfileStatus status = SettingsProfileStatus::loading;
    QString error; // the failure's text while failed
    bool noReply = false; // failed without a reply from the backend

    bool operator==(const SettingsProfileState &) const = default;
};

// Loads (or, after a failure, reloads) the profile.
struct LoadSettingsProfile {};

// Loads the profile once per visit of the page and hands a copy to the profile
// state holder, so every view shows what the backend holds now. A load that
// fails says so, so the page can offer a retry.
class SettingsProfileBloc final : public Bloc<SettingsProfileState>
{
public:
    SettingsProfileBloc(std::shared_ptr<const UserService> users, std::shared_ptr<UserProfileBloc> profile,
                        QObject *parent = nullptr);

private:
    QCoro::Task<> onLoad(LoadSettingsProfile event, Emitter out);

    std::shared_ptr<const UserService> m_users;
    std::shared_ptr<UserProfileBloc> m_profile;
};
