#include "blocs/profile/user_profile_bloc.h"

#include "services/user_service.h"

UserProfileBloc::UserProfileBloc(std::shared_ptr<const UserService> service)
    : Bloc(QStringLiteral("UserProfileBloc"), UserProfileState{})
    , m_service(service ? std::move(service) : std::make_shared<const UserService>())
{
    on<UserProfileFetchEvent>(&UserProfileBloc::onFetch);
    on<UserProfileSetEvent>(&UserProfileBloc::onSet);
    on<UserProfileImagesEvent>(&UserProfileBloc::onImages);
    on<UserProfileResetEvent>(&UserProfileBloc::onReset);
    on<UserProfileLoadFailedEvent>(&UserProfileBloc::onLoadFailed);
}

UserProfileBloc::~UserProfileBloc() = default;

QCoro::Task<> UserProfileBloc::onFetch(UserProfileFetchEvent, Emitter out)
{
    // The service stays alive with this run even if the holder goes first.
    const std::shared_ptr<const UserService> service = m_service;
    const UserProfile profile = co_await service->getUserInfo();
    // A failed request leaves the state as it is; the base logs and reports it.
    out(UserProfileState::fromProfile(profile));
}

void UserProfileBloc::onSet(UserProfileSetEvent event, Emitter out)
{
    out(UserProfileState::fromProfile(event.profile));
}

void UserProfileBloc::onImages(UserProfileImagesEvent event, Emitter out)
{
    UserProfileState next = state();
    next.thumb = event.thumb;
    next.image = event.image;
    out(next);
}

void UserProfileBloc::onLoadFailed(UserProfileLoadFailedEvent, Emitter out)
{
    // A profile already shown stays: the failure is only that of a refresh.
    if (state().loaded)
        return;
    UserProfileState next = state();
    next.failed = true;
    out(next);
}

void UserProfileBloc::onReset(UserProfileResetEvent, Emitter out)
{
    out(UserProfileState{});
}
