#pragma once

#include "models/platform_games_state.h"
#include "platform/bloc.h"

#include <QList>

#include <memory>

class MatchService;

// The signed-in player's games, one list per platform. Pages change a platform's object in
// place, so states compare the platforms by identity and tell pages apart by updatedAt.
struct PlayerGamesState {
    QList<std::shared_ptr<PlatformGamesState>> platforms; // in the backend's order
    qint64 updatedAt = 0; // ms since the epoch of the last page handled; 0 when none was

    // The platform's entry, or null when the state holds none for that RAWG id.
    std::shared_ptr<PlatformGamesState> platform(int rawgId) const;

    bool operator==(const PlayerGamesState &) const = default;
};

// Loads the platforms the player has games on, each with its first games.
struct LoadPlayerGames {};
// The next page (nine games) of one platform.
struct LoadMorePlatformGames {
    int platform = 0; // RAWG id
};
// Back to no platforms (sign-out, pull-to-refresh).
struct ResetPlayerGames {};

class PlayerGamesBloc final : public Bloc<PlayerGamesState>
{
public:
    // service: null builds one over the registered secure store.
    explicit PlayerGamesBloc(std::shared_ptr<MatchService> service = nullptr);
    ~PlayerGamesBloc() override;

    // A first answer shorter than this marks its platform at its end; so does a later page.
    static constexpr int kFullAnswer = 5;

private:
    QCoro::Task<> onLoad(LoadPlayerGames event, Emitter out);
    QCoro::Task<> onLoadMore(LoadMorePlatformGames event, Emitter out);
    void onReset(ResetPlayerGames event, Emitter out);

    std::shared_ptr<MatchService> service();

    std::shared_ptr<MatchService> m_service;
};
