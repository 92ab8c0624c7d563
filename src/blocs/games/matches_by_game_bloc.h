#pragma once

#include "blocs/common/bloc_status.h"
#include "models/match.h"
#include "platform/bloc.h"

#include <QList>

#include <memory>

class MatchService;

// The matches of one game on one platform, pages appended. Sign-out leaves it as it is.
struct MatchesByGameState {
    QList<Match> matches; // in the backend's order
    bool hasReachedMax = false;
    BlocStatus status = BlocStatus::initial;

    bool operator==(const MatchesByGameState &other) const;
};

// The next page of the game's matches (skip = the matches held).
struct LoadMatchesByGame {
    PlatformId platform = PlatformId::pc;
    QString game; // backend game id
};
// Back to no matches (the game page closes).
struct ResetMatchesByGame {};

// The game page asks on every scroll movement near the end: a load that comes while one
// runs is dropped, so two loads never send the same skip and append one page twice. A reset
// forgets the running load: its page is dropped and the next game page's first load runs.
class MatchesByGameBloc final : public Bloc<MatchesByGameState>
{
public:
    // A page of this many matches may have more behind it.
    static constexpr int kPageSize = 20;

    // service: null builds one over the registered secure store.
    explicit MatchesByGameBloc(std::shared_ptr<MatchService> service = nullptr);
    ~MatchesByGameBloc() override;

private:
    QCoro::Task<> onLoad(LoadMatchesByGame event, Emitter out);
    void onReset(ResetMatchesByGame event, Emitter out);

    std::shared_ptr<MatchService> m_service;
    // Moves on at each reset: a page that was on its way belongs to the game page that closed.
    quint64 m_resets = 0;
    bool m_loading = false;
};
