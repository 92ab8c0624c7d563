/*
 * Keeps one list of matches per filter type, fed from two sides: backend pages, whose cursor per
 * type is in m_remote, and a repository watch per type, whose rows are what the state shows. A
 * load fetches the next backend page, then replaces the type's watch with one asking for more
 * rows, which come back as a MatchesPageReceived event. m_resets lets a load notice a reset that
 * happened during its await. A separate watch follows one selected match, and m_watchedId ties a
 * failure to the match being watched.
 */
#include "blocs/matches/matches_bloc.h"

#include "platform/app_log.h"
#include "repositories/match_repository.h"
#include "repositories/repository_hub.h"

#include <QPointer>

namespace {

constexpr int kPageRows = 10;
// A list shown again within this many whole minutes of the last page grows; later it stays.
constexpr qint64 kWidenMinutes = 6;

// Swaps in the list of the same type and keeps the order; when no entry has that type, nothing is
// added.
QList<MatchesFilterState> replaced(QList<MatchesFilterState> filters, const MatchesFilterState &list)
{
    for (MatchesFilterState &entry : filters)
        if (entry.type == list.type)
            entry = list;
    return filters;
}

} // namespace

MatchesBloc::MatchesBloc(MatchRepository *repository)
    : Bloc(QStringLiteral("MatchesBloc"), MatchesState{})
    , m_repository(repository)
{
    on<LoadMoreMatches>(&MatchesBloc::onLoadMore, EventMode::throttleDroppable);
    on<InitMatches>(&MatchesBloc::onInit);
    on<SelectMatchesFilter>(&MatchesBloc::onSelectFilter);
    on<MatchesPageReceived>(&MatchesBloc::onPageReceived);
    on<UpdateMatchStatus>(&MatchesBloc::onUpdateStatus);
    on<ResetMatches>(&MatchesBloc::onReset);
    on<WatchSelectedMatch>(&MatchesBloc::onWatchSelected);
    on<StopWatchingSelectedMatch>(&MatchesBloc::onStopWatching);
    on<SelectedMatchChanged>(&MatchesBloc::onSelectedChanged);
    on<SelectedMatchFailed>(&MatchesBloc::onSelectedFailed);
}

MatchesBloc::~MatchesBloc() = default;

MatchesQuery MatchesBloc::nextPageQuery(const MatchesFilterState &list)
{
    MatchesQuery query;
    query.type = list.type;
    query.limit = kPageRows;
    // The last match held is the cursor; an empty list leaves the cursor unset.
    if (!list.matches.isEmpty())
        query.cursor = list.matches.constLast().match.id;
    return query;
}

MatchRepository &MatchesBloc::repository()
{
    if (!m_repository)
        m_repository = &RepositoryHub::instance().matchRepository();
    return *m_repository;
}

qint64 MatchesBloc::wallNowMs() const
{
    return clock().wallNow().count();
}

void MatchesBloc::onInit(InitMatches, Emitter out)
{
    MatchesState next = state();
    // The lists are made anew, not merged with those held, so this also serves as a refresh.
    next.filters = {MatchesFilterState{MatchesFilterType::all}, MatchesFilterState{MatchesFilterType::created},
                    MatchesFilterState{MatchesFilterType::joined}};
    next.filterType = MatchesFilterType::all;
    out(std::move(next));
}

void MatchesBloc::onSelectFilter(SelectMatchesFilter event, Emitter out)
{
    MatchesState shown = state();
    shown.filterType = event.type;
    out(shown);
    const MatchesFilterState *held = state().filter(event.type);
    // A copy, because the pointer refers into the state, which is replaced further down.
    const MatchesFilterState list = held ? *held : MatchesFilterState{event.type};
    // Whole minutes, rounded down: 5 min 59 s gives 5 and still loads, 6 min gives 6 and leaves a
    // filled, successful list as it is.
    const qint64 minutes = (wallNowMs() - state().updatedAt) / 60'000;
    const bool load = list.status != BlocStatus::success || list.matches.isEmpty() || minutes < kWidenMinutes;
    if (load)
        addDeferred(LoadMoreMatches{nextPageQuery(list)});
    // A list not held yet must be in the state by the time the deferred load runs, since
    // onLoadMore ignores a type it cannot find.
    if (!held) {
        MatchesState next = state();
        next.filters.append(list);
        out(std::move(next));
    }
}

QCoro::Task<> MatchesBloc::onLoadMore(LoadMoreMatches event, Emitter out)
{
    const MatchesFilterType type = event.query.type;
    const MatchesFilterState *list = state().filter(type);
    if (!list) {
        appLog().debug(QStringLiteral("MatchesBloc: a load for the list ") + enumName(type)
                       + QStringLiteral(", which the state does not hold, is ignored"));
        co_return;
    }
    if (list->hasReachedMax)
        co_return;
    // A new list starts again from the backend's first page.
    if (list->status == BlocStatus::initial)
        m_remote.erase(type);
    // A copy of the position before the await; a first load for the type creates an empty entry
    // here.
    const RemotePaging paging = m_remote[type];
    const quint64 resets = m_resets;
    MatchRepository *matches = &repository();
    MatchesQuery remote = event.query;
    // The backend continues from its own cursor, not from the last row shown, which is what the
    // event's query carries.
    remote.cursor = paging.cursor;
    std::exception_ptr failure;
    QList<Match> page;
    try {
        // With the backend at its end nothing is fetched, but the watch below is still widened to
        // show more rows.
        if (!paging.ended) {
            QCoro::Task<QList<Match>> fetched = matches->fetchMatches(remote);
            page = co_await std::move(fetched);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!out.isActive())
        co_return;
    // Looked up again, because the earlier pointer may refer to a state replaced during the await.
    const MatchesFilterState *now = state().filter(type);
    if (resets != m_resets || !now) {
        // Reset while the page was on its way: no list to open a watch for.
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        appLog().debug(QStringLiteral("MatchesBloc: loading the list ") + enumName(type) + QStringLiteral(" failed: ")
                       + describeException(failure));
        // Not asked again until the list is made anew (a refresh): a list resting at its end
        // would otherwise ask a failing backend over and over.
        m_remote[type].ended = true;
        // The rows already held stay visible under the failure status.
        MatchesFilterState failed = *now;
        failed.status = BlocStatus::failure;
        MatchesState next = state();
        next.filters = replaced(next.filters, failed);
        next.updatedAt = wallNowMs();
        out(std::move(next));
        std::rethrow_exception(failure);
    }
    if (!paging.ended) {
        RemotePaging &moved = m_remote[type];
        // An empty page has no last id, so the cursor keeps its place.
        if (!page.isEmpty())
            moved.cursor = page.constLast().id;
        // With a limit of 10, a page of 10 may have more behind it, while one of 7 is the last.
        moved.ended = page.size() < remote.limit;
    }
    MatchesQuery watched;
    watched.type = type;
    // The watch covers the whole list, not just the new page: with 20 rows held and a limit of 10
    // it asks for 30. The fetched page gave only its last id and size; the rows themselves arrive
    // through this watch.
    watched.limit = event.query.limit + int(now->matches.size());
    const int limit = watched.limit;
    m_watches.erase(type); // the old watch ends before the new one starts
    // The listener can be called after the bloc is gone; the guarded pointer is null by then.
    QPointer<MatchesBloc> self(this);
    StreamListener<QList<MatchWithGame>> listener{[self, type, limit](QList<MatchWithGame> rows) {
                                                      if (self)
                                                          self->add(MatchesPageReceived{type, std::move(rows), limit});
                                                  },
                                                  [](std::exception_ptr error) {
                                                      appLog().debug(QStringLiteral("MatchesBloc: Watcher Error: ")
                                                                     + describeException(error));
                                                  }};
    m_watches[type] = matches->watchMatches(watched, std::move(listener));
}

void MatchesBloc::onPageReceived(MatchesPageReceived event, Emitter out)
{
    // Drops rows that were still queued when a reset removed the list.
    if (!state().filter(event.type))
        return;
    MatchesFilterState list{event.type};
    // Fewer rows than asked for is the end only once the backend has no further page either.
    const auto remote = m_remote.find(event.type);
    const bool remoteEnded = remote != m_remote.end() && remote->second.ended;
    // With a limit of 30, 24 rows end the list if the backend has ended; otherwise the next load
    // goes on fetching.
    list.hasReachedMax = event.rows.size() < event.limit && remoteEnded;
    list.status = BlocStatus::success;
    // The rows replace the held ones, because the watch delivers the list from its start.
    list.matches = std::move(event.rows);
    MatchesState next = state();
    next.filters = replaced(next.filters, list);
    next.updatedAt = wallNowMs();
    out(std::move(next));
}

void MatchesBloc::onUpdateStatus(UpdateMatchStatus event, Emitter out)
{
    // One match can be in several lists, so all of them are searched. The selected match is not
    // changed here.
    MatchesState next = state();
    for (MatchesFilterState &list : next.filters)
        for (MatchWithGame &entry : list.matches)
            if (entry.match.id == event.matchId)
                entry.match = entry.match.copyWith(event.status);
    out(std::move(next));
}

void MatchesBloc::onReset(ResetMatches, Emitter out)
{
    // The lists' watches end with them: a store change or a late delivery brings nothing back.
    ++m_resets;
    m_watches.clear();
    // Forgetting the cursors makes the next load of a type start at the backend's first page.
    m_remote.clear();
    // Starting from the current state keeps the selected match; its watch goes on as well.
    MatchesState next = state();
    next.filters.clear();
    next.filterType = MatchesFilterType::all;
    next.updatedAt = 0;
    out(std::move(next));
}

void MatchesBloc::onWatchSelected(WatchSelectedMatch event, Emitter out)
{
    // The former watch is cancelled and its match cleared first, so the state does not show the
    // old match while the new one is awaited.
    m_selectedWatch.cancel();
    // Set before the watch starts, so that a failure it reports can be matched to this id.
    m_watchedId = event.matchId;
    MatchesState cleared = state();
    cleared.selectedMatch.reset();
    cleared.selectedMatchFailed = false;
    out(std::move(cleared));
    QPointer<MatchesBloc> self(this);
    StreamListener<MatchWithGame> listener{
        [self](MatchWithGame pair) {
            if (self)
                self->add(SelectedMatchChanged{std::move(pair)});
        },
        [self, id = event.matchId](std::exception_ptr error) {
            appLog().debug(QStringLiteral("MatchesBloc: Selected Match Watcher Error: ") + describeException(error));
            if (self)
                self->add(SelectedMatchFailed{id});
        }};
    m_selectedWatch = repository().watchMatchWithGame(event.matchId, std::move(listener));
}

void MatchesBloc::onStopWatching(StopWatchingSelectedMatch, Emitter out)
{
    m_selectedWatch.cancel();
    // With the id cleared, a failure still queued from the ended watch no longer matches and is
    // ignored.
    m_watchedId.clear();
    MatchesState cleared = state();
    cleared.selectedMatch.reset();
    cleared.selectedMatchFailed = false;
    out(std::move(cleared));
}

void MatchesBloc::onSelectedChanged(SelectedMatchChanged event, Emitter out)
{
    MatchesState next = state();
    next.selectedMatch = std::move(event.match);
    // A delivery also lifts an earlier failure of the watch.
    next.selectedMatchFailed = false;
    out(std::move(next));
}

void MatchesBloc::onSelectedFailed(SelectedMatchFailed event, Emitter out)
{
    // A failure of a watch that is over, or of one that already delivered its match (the
    // selected match keeps its last value), changes nothing.
    if (event.matchId != m_watchedId || state().selectedMatch)
        return;
    MatchesState next = state();
    next.selectedMatchFailed = true;
    out(std::move(next));
}
