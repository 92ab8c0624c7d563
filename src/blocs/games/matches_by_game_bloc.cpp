/*
 * Loads one game's matches page by page, sending the number of matches already held as the skip of
 * the next request. A load appends its page or publishes a failure status. A reset raises a
 * counter that the load compares after its await, so a late page cannot enter the emptied list.
 */
#include "blocs/games/matches_by_game_bloc.h"

#include "platform/log_and_pass.h"
#include "services/match_service.h"

bool MatchesByGameState::operator==(const MatchesByGameState &other) const
{
    // Sizes are compared first, so at(i) below stays in range for both lists.
    if (hasReachedMax != other.hasReachedMax || status != other.status || matches.size() != other.matches.size())
        return false;
    for (qsizetype i = 0; i < matches.size(); ++i)
        if (matches.at(i).toJson() != other.matches.at(i).toJson())
            return false;
    return true;
}

MatchesByGameBloc::MatchesByGameBloc(std::shared_ptr<MatchService> service)
    : Bloc(QStringLiteral("MatchesByGameBloc"), MatchesByGameState{})
    , m_service(std::move(service))
{
    on<LoadMatchesByGame>(&MatchesByGameBloc::onLoad);
    on<ResetMatchesByGame>(&MatchesByGameBloc::onReset);
}

MatchesByGameBloc::~MatchesByGameBloc() = default;

QCoro::Task<> MatchesByGameBloc::onLoad(LoadMatchesByGame event, Emitter out)
{
    if (state().hasReachedMax || m_loading)
        co_return;
    if (!m_service)
        m_service = std::make_shared<MatchService>();
    const std::shared_ptr<MatchService> service = m_service;
    const quint64 resets = m_resets;
    const int skip = int(state().matches.size());
    m_loading = true;
    QList<Match> page;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<Match>> asked = service->getMatchesByPlatformAndGame(event.game, event.platform, skip);
        page = co_await std::move(asked);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a reset m_loading may already belong to a newer load, so this one leaves it alone.
    if (!out.isActive() || resets != m_resets)
        co_return;
    m_loading = false;
    MatchesByGameState next = state();
    if (failure) {
        logFailure(QStringLiteral("MatchesByGameBloc: a page of matches failed: "), failure);
        // The matches held stay, so the next load asks for the same skip again.
        next.status = BlocStatus::failure;
        out(std::move(next));
        std::rethrow_exception(failure);
    }
    // Of 45 matches the pages bring 20, 20 and 5, and the third ends the list; of 40, an empty
    // third page does.
    if (page.size() < kPageSize)
        next.hasReachedMax = true;
    next.matches << page;
    next.status = BlocStatus::success;
    out(std::move(next));
}

void MatchesByGameBloc::onReset(ResetMatchesByGame, Emitter out)
{
    ++m_resets;
    m_loading = false;
    out(MatchesByGameState{});
}
