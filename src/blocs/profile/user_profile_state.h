#pragma once

#include "models/enums.h"
#include "models/user_profile.h"

#include <QList>
#include <QString>

// The signed-in user's profile as every view sees it. Empty (not loaded) until a profile
// has been taken in, and again after sign-out.
struct UserProfileState {
    QString name;
    QString email;
    QString username;
    QList<int> platforms; // RAWG platform ids
    QString image;
    QString thumb;
    QString id;
    bool loaded = false;
    // The last load failed before any profile came: the frame still shows, so that the user
    // can reach the other pages and sign out, and its tile says what went wrong.
    bool failed = false;
    UserAvailability availability = UserAvailability::everyone;

    // A loaded state holding the profile's fields.
    static UserProfileState fromProfile(const UserProfile &profile);

    bool operator==(const UserProfileState &) const = default;
};
