/*
 * Holds the player's games as one shared entry per platform. The first load builds all entries
 * from a single answer; later pages are appended to an entry in place, and a new updatedAt marks
 * the change. Because the entries are shared pointers, a page that comes back late is recognised
 * by whether the state still holds the very same object.
 */
#include "blocs/games/player_games_bloc.h"

#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "services/match_service.h"

std::shared_ptr<PlatformGamesState> PlayerGamesState::platform(int rawgId) const
{
    for (const std::shared_ptr<PlatformGamesState> &entry : platforms)
        if (entry->platform == rawgId)
            return entry;
    return nullptr;
}

PlayerGamesBloc::PlayerGamesBloc(std::shared_ptr<MatchService> service)
    : Bloc(QStringLiteral("PlayerGamesBloc"), PlayerGamesState{})
    , m_service(std::move(service))
{
    on<LoadPlayerGames>(&PlayerGamesBloc::onLoad);
    on<LoadMorePlatformGames>(&PlayerGamesBloc::onLoadMore, EventMode::throttleDroppable);
    on<ResetPlayerGames>(&PlayerGamesBloc::onReset);
}

PlayerGamesBloc::~PlayerGamesBloc() = default;

std::shared_ptr<MatchService> PlayerGamesBloc::service()
{
    if (!m_service)
        m_service = std::make_shared<MatchService>();
    return m_service;
}

QCoro::Task<> PlayerGamesBloc::onLoad(LoadPlayerGames, Emitter out)
{
    QList<PlatformWithGames> answer;
    try {
        const std::shared_ptr<MatchService> matches = service();
        QCoro::Task<QList<PlatformWithGames>> asked = matches->getPlayerGamesPlatforms();
        answer = co_await std::move(asked);
    } catch (...) {
        logFailure(QStringLiteral("PlayerGamesBloc: loading the player's games failed: "), std::current_exception(),
                   AppLogger::Level::warning);
        // A failed load publishes nothing: the platforms shown before it stay, and no failure
        // status is set.
        co_return;
    }
    if (!out.isActive())
        co_return;
    PlayerGamesState next = state();
    // The answer replaces the whole list with new objects, so a page still on its way for an old
    // entry no longer finds it in the state.
    next.platforms.clear();
    for (const PlatformWithGames &platform : answer) {
        appLog().debug(QStringLiteral("PlayerGamesBloc: platform ") + QString::number(platform.platform)
                       + QStringLiteral(" has ") + QString::number(platform.games.size()) + QStringLiteral(" games"));
        auto entry = std::make_shared<PlatformGamesState>();
        entry->platform = platform.platform;
        entry->games = platform.games;
        entry->page = 1;
        entry->status = PlatformGamesStatus::success;
        // Four games end the platform here; five or more leave it open for onLoadMore.
        entry->hasReachedMax = platform.games.size() < kFullAnswer;
        next.platforms << std::move(entry);
    }
    out(std::move(next));
}

QCoro::Task<> PlayerGamesBloc::onLoadMore(LoadMorePlatformGames event, Emitter out)
{
    // This copy of the pointer keeps the entry alive through the await, even if a reset drops it
    // from the state.
    const std::shared_ptr<PlatformGamesState> entry = state().platform(event.platform);
    if (!entry) {
        appLog().debug(QStringLiteral("PlayerGamesBloc: a page for platform ") + QString::number(event.platform)
                       + QStringLiteral(", which the state does not hold, is ignored"));
        co_return;
    }
    if (entry->hasReachedMax)
        co_return;
    appLog().debug(QStringLiteral("PlayerGamesBloc: Request to get games"));
    // Stays without a value when the request throws, which tells a failure from an empty page.
    std::optional<QList<GameWithMatchCount>> games;
    try {
        const std::shared_ptr<MatchService> matches = service();
        // The entry's page starts at 1 and moves on after a page with games, so successive
        // requests send 1, 2, 3.
        QCoro::Task<QList<GameWithMatchCount>> asked = matches->getPlatformGames(entry->page, entry->platform);
        games = co_await std::move(asked);
    } catch (...) {
        logFailure(QStringLiteral("PlayerGamesBloc: a page of platform ") + QString::number(event.platform)
                       + QStringLiteral(" failed: "),
                   std::current_exception(), AppLogger::Level::warning);
    }
    if (!out.isActive())
        co_return;
    // The pointers are compared, not the platform ids: a reload that brings the same platform
    // again still makes this page stale.
    if (!state().platforms.contains(entry))
        co_return; // reset or reloaded while the page was on its way
    if (!games) {
        entry->status = PlatformGamesStatus::failure; // the same page is asked again next time
    } else if (games->isEmpty()) {
        entry->hasReachedMax = true;
        entry->status = PlatformGamesStatus::success;
    } else {
        // A page of three games is appended and also ends the list.
        if (games->size() < kFullAnswer)
            entry->hasReachedMax = true;
        entry->games << *games;
        ++entry->page;
        entry->status = PlatformGamesStatus::success;
    }
    PlayerGamesState next = state();
    // The entry was changed in place, so the old state sees the same games; the new time is what
    // makes the two states differ.
    next.updatedAt = clock().wallNow().count();
    out(std::move(next));
}

void PlayerGamesBloc::onReset(ResetPlayerGames, Emitter out)
{
    out(PlayerGamesState{});
}
