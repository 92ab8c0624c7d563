#pragma once

#include "database/tables/game_table.h"
#include "services/rawg_game.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MatchesBloc;
class MatchesByGameBloc;
class NetworkImageCache;
class PlayerGamesBloc;
class Router;

// What the browsing pages (my matches, the home body, the game pages) use: the registered
// holders and services in the application, fakes in tests.
struct BrowseContext {
    std::shared_ptr<MatchesBloc> matches;
    std::shared_ptr<PlayerGamesBloc> playerGames;
    std::shared_ptr<MatchesByGameBloc> matchesByGame;
    std::shared_ptr<NetworkImageCache> images; // none: every picture is the "no image" one
    // The stored game, fetched from the backend when missing (the game page's game).
    std::function<QCoro::Task<GameData>(QString id)> game;
    // The public game database's games of a platform (the platform-games page).
    std::function<QCoro::Task<QList<RawgGame>>(QString platform)> platformGames;
    // Pushes a location with its extra; goes to one, in place of the current stack.
    std::function<void(const QString &location, QVariant extra)> push;
    std::function<void(const QString &location)> go;

    static BrowseContext fromLocator(Router &router);
};
