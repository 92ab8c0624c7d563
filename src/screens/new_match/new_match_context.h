#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class InviteesCubit;
class MatchDurationCubit;
class MatchesBloc;
class MatchService;
class NetworkImageCache;
class PlayerGamesBloc;
class RawgService;
class Router;
class UserProfileBloc;
class UserService;

// Runs the call once after the delay, unless context is gone by then (tests run it by hand).
using NewMatchDelayedCall
    = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> call)>;

// A single-shot timer for each call.
NewMatchDelayedCall newMatchTimerCall();

// What the new-match pages use, from the service locator in the application and fakes in tests.
struct NewMatchContext {
    std::shared_ptr<UserProfileBloc> profile;
    std::shared_ptr<MatchDurationCubit> duration;
    std::shared_ptr<InviteesCubit> invitees;
    std::shared_ptr<PlayerGamesBloc> playerGames;
    std::shared_ptr<MatchesBloc> matches;
    std::shared_ptr<const MatchService> matchService;
    std::shared_ptr<const RawgService> rawg;
    std::shared_ptr<const UserService> users;
    std::shared_ptr<NetworkImageCache> images; // none: every picture is the "no image" one
    // Replaces the current location with the named route's ("matches" after a created match).
    std::function<void(const QString &routeName)> goNamed;
    // Pushes a location with its extra (a latest game opening the form).
    std::function<void(const QString &location, QVariant extra)> push;
    NewMatchDelayedCall delayed = newMatchTimerCall();
    // Stores the backend's reply to a created match in the local store; empty stores nothing.
    std::function<QCoro::Task<>(QJsonObject match)> storeMatch;

    // The registered holders and services, and the router's navigation.
    static NewMatchContext fromLocator(Router &router);
};
