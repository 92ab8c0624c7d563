#pragma once

#include "screens/matches/selected_match_feed.h"

#include <memory>

class MatchesBloc;

// The selected match of the process's MatchesBloc, for one match page. The holder has one
// selected-match watch: a page closing after the next one opened (the router deletes the old
// page after building the new one) must not end the new page's watch, so only the feed that
// started the live watch stops it.
class MatchesBlocFeed final : public SelectedMatchFeed
{
    Q_OBJECT

public:
    explicit MatchesBlocFeed(std::shared_ptr<MatchesBloc> bloc, QObject *parent = nullptr);
    ~MatchesBlocFeed() override;

    // A feed over the registered holder; null when none is registered.
    static std::shared_ptr<SelectedMatchFeed> fromLocator();

    std::optional<MatchWithGame> selected() const override;
    void watch(const QString &matchId) override;
    void stopWatching() override;
    bool failed() const override;

private:
    std::shared_ptr<MatchesBloc> m_bloc;
    std::optional<MatchWithGame> m_last;
    bool m_lastFailed = false;
};
