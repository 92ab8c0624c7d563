#pragma once

#include "blocs/profile/user_profile_events.h"
#include "blocs/profile/user_profile_state.h"
#include "platform/bloc.h"

#include <memory>

class UserService;

// The signed-in user's profile for every view: the side bar's tile, the settings forms,
// ownership of matches and of chat messages.
class UserProfileBloc final : public Bloc<UserProfileState>
{
public:
    // Without a service it makes its own UserService.
    explicit UserProfileBloc(std::shared_ptr<const UserService> service = nullptr);
    ~UserProfileBloc() override;

private:
    QCoro::Task<> onFetch(UserProfileFetchEvent event, Emitter out);
    void onSet(UserProfileSetEvent event, Emitter out);
    void onImages(UserProfileImagesEvent event, Emitter out);
    void onReset(UserProfileResetEvent event, Emitter out);
    void onLoadFailed(UserProfileLoadFailedEvent event, Emitter out);

    std::shared_ptr<const UserService> m_service;
};
