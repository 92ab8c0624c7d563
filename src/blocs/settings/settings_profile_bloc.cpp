/*
 * Fetches the signed-in user's profile and turns the outcome into one of the page's three states.
 * A load publishes loading and awaits the user service; it then either passes a copy to the
 * profile holder and publishes loaded, or logs the error and publishes failed with its text. Once
 * the emitter is no longer active after the await, neither outcome is published.
 */
#include "blocs/settings/settings_profile_bloc.h"

#include "blocs/profile/user_profile_bloc.h"
#include "platform/app_log.h"
#include "services/service_error.h"
#include "services/user_service.h"

SettingsProfileBloc::SettingsProfileBloc(std::shared_ptr<const UserService> users,
                                         std::shared_ptr<UserProfileBloc> profile, QObject *parent)
    : Bloc(QStringLiteral("SettingsProfileBloc"), SettingsProfileState{}, parent)
    , m_users(std::move(users))
    , m_profile(std::move(profile))
{
    // A retry pressed while a load runs changes nothing.
    on<LoadSettingsProfile>(&SettingsProfileBloc::onLoad, EventMode::droppable);
}

QCoro::Task<> SettingsProfileBloc::onLoad(LoadSettingsProfile, Emitter out)
{
    out(SettingsProfileState{SettingsProfileStatus::loading, {}, false});
    // Held by the coroutine itself, so both outlive the await whatever happens to the bloc's
    // members.
    const std::shared_ptr<const UserService> users = m_users;
    const std::shared_ptr<UserProfileBloc> profile = m_profile;
    try {
        QCoro::Task<UserProfile> call = users->getUserInfo();
        const UserProfile loaded = co_await std::move(call);
        if (!out.isActive())
            co_return;
        // A copy through the JSON form, as the profile state holder takes it elsewhere.
        if (profile)
            profile->add(UserProfileSetEvent{UserProfile::fromJson(loaded.toJson())});
        out(SettingsProfileState{SettingsProfileStatus::loaded, {}, false});
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        const QString text = failureText(failure);
        appLog().warning(QStringLiteral("SettingsProfileBloc: profile load failed: ") + text);
        // Stays true for every failure but an HttpError that carries a response. The exception is
        // thrown again just to sort it by type, and the empty handler keeps other types from
        // escaping.
        bool noReply = true;
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError &error) {
            noReply = !error.response();
        } catch (...) {
        }
        if (out.isActive())
            out(SettingsProfileState{SettingsProfileStatus::failed, text, noReply});
    }
}
