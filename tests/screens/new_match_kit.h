#pragma once

// What the new-match tests share: the holders the form reads, a delayed call the test fires by
// hand, and the form's widgets found by name.

#include "blocs/games/player_games_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/match_duration_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "screens/new_match/new_match_context.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

namespace newmatchkit {

// The delayed calls asked for, in order; fire runs those due by then, as time passing would.
class ManualTimers
{
public:
    NewMatchDelayedCall call()
    {
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> run) {
            m_pending.push_back({m_now + delay, QPointer<QObject>(context), std::move(run)});
        };
    }
    void advance(std::chrono::milliseconds by)
    {
        m_now += by;
        // Calls may add calls; run those due, oldest first.
        bool ran = true;
        while (ran) {
            ran = false;
            for (std::size_t i = 0; i < m_pending.size(); ++i) {
                if (m_pending[i].due <= m_now) {
                    Pending due = std::move(m_pending[i]);
                    m_pending.erase(m_pending.begin() + std::ptrdiff_t(i));
                    if (due.context)
                        due.run();
                    ran = true;
                    break;
                }
            }
        }
    }
    std::size_t pending() const { return m_pending.size(); }

private:
    struct Pending {
        std::chrono::milliseconds due;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::chrono::milliseconds m_now{0};
    std::vector<Pending> m_pending;
};

struct Holders {
    std::shared_ptr<UserProfileBloc> profile = std::make_shared<UserProfileBloc>();
    std::shared_ptr<MatchDurationCubit> duration = std::make_shared<MatchDurationCubit>();
    std::shared_ptr<InviteesCubit> invitees = std::make_shared<InviteesCubit>();
    std::shared_ptr<PlayerGamesBloc> playerGames = std::make_shared<PlayerGamesBloc>();
    std::shared_ptr<MatchesBloc> matches = std::make_shared<MatchesBloc>();

    void into(NewMatchContext &context) const
    {
        context.profile = profile;
        context.duration = duration;
        context.invitees = invitees;
        context.playerGames = playerGames;
        context.matches = matches;
    }
};

} // namespace newmatchkit
