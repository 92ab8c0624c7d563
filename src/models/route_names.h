/*
 * Keeps navigation strings in two parallel sets: paths directly in routes, and route names in
 * routes::names. Many identifiers exist in both, such as platforms, which is "/platforms" in one
 * and "platforms" in the other. Both are plain character pointers, so the compiler does not notice
 * when one is passed for the other. Some paths, such as match and userProfile, have no entry in
 * names.
 */
#pragma once

#include <QString>

// Locations and route names that pages and services navigate by. Path
// parameters are written as ":name"; fill them with Router::namedLocation or
// by hand.
namespace routes {

inline constexpr auto root = "/";
inline constexpr auto welcome = "/welcome";
inline constexpr auto login = "/login";
inline constexpr auto registerPage = "/register";
inline constexpr auto recoverPassword = "/recover-password";
inline constexpr auto resetPassword = "/auth/recover-password-token/:token";
// The fixed part of resetPassword, without the slash before the token; keep the two in step.
inline constexpr auto resetTokenPrefix = "/auth/recover-password-token";
inline constexpr auto homeUser = "/home-user";
inline constexpr auto chat = "/chat";
inline constexpr auto userChat = "/user-chat";
inline constexpr auto search = "/search";
inline constexpr auto friendships = "/friendships";
inline constexpr auto platforms = "/platforms";
inline constexpr auto platformGames = "/platforms/:id";
inline constexpr auto notifications = "/notifications";
inline constexpr auto matches = "/matches";
inline constexpr auto userProfile = "/user/:id";
inline constexpr auto room = "/room";
inline constexpr auto settings = "/settings";
inline constexpr auto editProfile = "/settings/edit-profile";
inline constexpr auto userPlatforms = "/settings/platforms";
inline constexpr auto reports = "/settings/reports";
inline constexpr auto mediaSettings = "/settings/media";
inline constexpr auto newMatch = "/new";
inline constexpr auto newMatchForm = "/new/match";
inline constexpr auto match = "/match/:id";
inline constexpr auto game = "/platform/:platform/:game";
inline constexpr auto searchGame = "/search-game";
inline constexpr auto dev = "/dev";

// Route names, for goNamed and pushNamed.
namespace names {
inline constexpr auto welcome = "welcome";
inline constexpr auto login = "login";
inline constexpr auto registerPage = "register";
inline constexpr auto recoverPassword = "recover-password";
inline constexpr auto homeUser = "home-user";
inline constexpr auto chat = "chat";
inline constexpr auto userChat = "user-chat";
inline constexpr auto search = "search";
inline constexpr auto friendships = "friendships";
inline constexpr auto platforms = "platforms";
// Names are free text and need not resemble the path, so this one must be used exactly as spelled,
// spaces and capital included.
inline constexpr auto platformGames = "Get platform games";
inline constexpr auto notifications = "notifications";
inline constexpr auto matches = "matches";
inline constexpr auto room = "room";
inline constexpr auto settings = "settings";
inline constexpr auto editProfile = "edit-profile";
inline constexpr auto userPlatforms = "user-platforms";
inline constexpr auto reports = "reports";
inline constexpr auto mediaSettings = "media-settings";
inline constexpr auto newMatch = "new";
inline constexpr auto game = "game";
inline constexpr auto searchGame = "search game";
} // namespace names

// A location with the one parameter of its pattern filled in: ("/match/:id", id) gives "/match/" + id.
inline QString withParameter(const char *pattern, const QString &value)
{
    QString location = QString::fromLatin1(pattern);
    const qsizetype colon = location.indexOf(u':');
    // A pattern without a parameter comes back unchanged and the value is dropped.
    if (colon < 0)
        return location;
    // The parameter runs from the colon to the next slash, or to the end of the text. In
    // "/match/:id" the colon is at 7 and no slash follows, so 10 - 7 = 3 characters are replaced.
    // Only the first parameter is filled: "/platform/:platform/:game" with "7" gives
    // "/platform/7/:game".
    const qsizetype end = location.indexOf(u'/', colon);
    return location.replace(colon, (end < 0 ? location.size() : end) - colon, value);
}

} // namespace routes
