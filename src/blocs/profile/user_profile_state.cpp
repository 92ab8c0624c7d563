/*
 * Builds a loaded state from a profile; starting from a fresh one also clears failed, so an
 * earlier failure ends there.
 */
#include "blocs/profile/user_profile_state.h"

UserProfileState UserProfileState::fromProfile(const UserProfile &profile)
{
    UserProfileState state;
    state.name = profile.name;
    state.email = profile.email;
    state.username = profile.username;
    state.platforms = profile.platforms;
    state.image = profile.image;
    state.thumb = profile.thumb;
    state.id = profile.id;
    state.loaded = true;
    state.availability = profile.availability;
    return state;
}
