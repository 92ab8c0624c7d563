/*
 * Narrows the holder's state down to the selected match and its failure flag, and passes watch
 * requests on to it as events. The feeds share a process-wide pointer to the feed that watched
 * last, which decides whose stop counts.
 */
#include "screens/matches/matches_bloc_feed.h"

#include "blocs/matches/matches_bloc.h"
#include "platform/service_locator.h"

#include <QPointer>

namespace {

// The feed whose watch the holder runs now.
QPointer<MatchesBlocFeed> &liveWatcher()
{
    // A QPointer turns null when its feed is deleted, so a later feed at the same address is not
    // taken for it.
    static QPointer<MatchesBlocFeed> watcher;
    return watcher;
}

} // namespace

MatchesBlocFeed::MatchesBlocFeed(std::shared_ptr<MatchesBloc> bloc, QObject *parent)
    : SelectedMatchFeed(parent)
    , m_bloc(std::move(bloc))
    , m_last(m_bloc->state().selectedMatch)
{
    connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] {
        std::optional<MatchWithGame> now = m_bloc->state().selectedMatch;
        const bool failedNow = m_bloc->state().selectedMatchFailed;
        // A state change that leaves both values as they were is not passed on.
        if (now == m_last && failedNow == m_lastFailed)
            return;
        m_last = std::move(now);
        m_lastFailed = failedNow;
        emit selectedChanged();
    });
}

MatchesBlocFeed::~MatchesBlocFeed() = default;

std::shared_ptr<SelectedMatchFeed> MatchesBlocFeed::fromLocator()
{
    if (!serviceLocator().isRegistered<MatchesBloc>())
        return nullptr;
    return std::make_shared<MatchesBlocFeed>(serviceLocator().getShared<MatchesBloc>());
}

std::optional<MatchWithGame> MatchesBlocFeed::selected() const
{
    return m_bloc->state().selectedMatch;
}

bool MatchesBlocFeed::failed() const
{
    return m_bloc->state().selectedMatchFailed;
}

void MatchesBlocFeed::watch(const QString &matchId)
{
    liveWatcher() = this;
    m_bloc->add(WatchSelectedMatch{matchId});
}

void MatchesBlocFeed::stopWatching()
{
    if (liveWatcher() != this)
        return;
    liveWatcher() = nullptr;
    m_bloc->add(StopWatchingSelectedMatch{});
}
