#pragma once

#include "models/user_profile.h"

#include <QString>

// Loads the profile from the backend (after sign-in).
struct UserProfileFetchEvent {};

// Takes in a profile the caller already has.
struct UserProfileSetEvent {
    UserProfile profile;
};

// New picture URLs after an avatar upload.
struct UserProfileImagesEvent {
    QString thumb;
    QString image;
};

// The signed-in period's profile could not be read.
struct UserProfileLoadFailedEvent {};

// Back to the empty profile (sign-out).
struct UserProfileResetEvent {};
