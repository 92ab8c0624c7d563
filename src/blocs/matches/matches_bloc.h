#pragma once

#include "blocs/matches/matches_state.h"
#include "platform/bloc.h"
#include "repositories/watch_stream.h"
#include "services/match_requests.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

class MatchRepository;

// Three fresh lists (all, created, joined), the matches page's pull-to-refresh.
struct InitMatches {};
// Shows the list of that type, creating it when missing, and loads it when the rule says so.
struct SelectMatchesFilter {
    MatchesFilterType type = MatchesFilterType::all;
};
// The next ten rows of the query's list: the backend's next page of it stored, until the
// backend has said the list's end, then a watch of the local store ten rows wider.
struct LoadMoreMatches {
    MatchesQuery query;
};
// What a list's watch delivered: rows of at most limit.
struct MatchesPageReceived {
    MatchesFilterType type = MatchesFilterType::all;
    QList<MatchWithGame> rows;
    int limit = 0;
};
// Sets the status of one match in every list (cancelling a match).
struct UpdateMatchStatus {
    QString matchId;
    MatchStatus status = MatchStatus::cancelled;
};
// No lists (sign-out, a created match); the selected match stays.
struct ResetMatches {};
// Follows one match and its game from the local store (the match page opens).
struct WatchSelectedMatch {
    QString matchId;
};
// Ends the selected-match watch and clears the selected match (the match page closes).
struct StopWatchingSelectedMatch {};
// What the selected-match watch delivered.
struct SelectedMatchChanged {
    MatchWithGame match;
};
// The selected-match watch of that id failed.
struct SelectedMatchFailed {
    QString matchId;
};

// The signed-in player's match lists, each kept live from the local store and grown ten rows
// at a time, plus the match of the match page. Each load first stores the backend's next page
// of its list (the store alone holds only what was fetched, so a list grown from it alone
// would stop at its first page); once the backend has given a short page, or a fetch of the
// list has failed, loads only widen the watch, until the list is made again. Each list has at
// most one watch, an owned handle: a load ends the old watch before it opens the new one, a
// reset and the holder's end end them all, and a delivery for a type no list holds is dropped.
class MatchesBloc final : public Bloc<MatchesState>
{
public:
    // repository: the store's matches; null takes the thread's RepositoryHub at first use.
    explicit MatchesBloc(MatchRepository *repository = nullptr);
    ~MatchesBloc() override;

    // The query of the next page of a list: sort desc by date, ten rows, the id of the
    // list's last match as cursor (none when it is empty).
    static MatchesQuery nextPageQuery(const MatchesFilterState &list);

private:
    void onInit(InitMatches event, Emitter out);
    void onSelectFilter(SelectMatchesFilter event, Emitter out);
    QCoro::Task<> onLoadMore(LoadMoreMatches event, Emitter out);
    void onPageReceived(MatchesPageReceived event, Emitter out);
    void onUpdateStatus(UpdateMatchStatus event, Emitter out);
    void onReset(ResetMatches event, Emitter out);
    void onWatchSelected(WatchSelectedMatch event, Emitter out);
    void onStopWatching(StopWatchingSelectedMatch event, Emitter out);
    void onSelectedChanged(SelectedMatchChanged event, Emitter out);
    void onSelectedFailed(SelectedMatchFailed event, Emitter out);

    MatchRepository &repository();
    qint64 wallNowMs() const;

    // Where a list stands on the backend: the id its next page starts after (that of the last
    // match fetched, which a store change cannot move) and whether it has no further page.
    struct RemotePaging {
        std::optional<QString> cursor;
        bool ended = false;
    };

    MatchRepository *m_repository;
    QString m_watchedId; // of the selected-match watch, empty when none runs
    std::map<MatchesFilterType, WatchStream> m_watches;
    std::map<MatchesFilterType, RemotePaging> m_remote;
    WatchStream m_selectedWatch;
    // Moves on at each reset, so a load that was waiting then opens no watch afterwards.
    quint64 m_resets = 0;
};
