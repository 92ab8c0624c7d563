#pragma once

#include "blocs/common/bloc_status.h"
#include "models/enums.h"
#include "repositories/match_with_game.h"

#include <QList>

#include <optional>

// One of the signed-in player's match lists, kept live from the local store.
struct MatchesFilterState {
    MatchesFilterType type = MatchesFilterType::all;
    bool hasReachedMax = false;
    BlocStatus status = BlocStatus::initial;
    QList<MatchWithGame> matches; // newest date first

    bool operator==(const MatchesFilterState &) const = default;
};

// The match lists (at most one per type, in the order they were added), the type the matches
// page shows and the one match the match page shows.
struct MatchesState {
    QList<MatchesFilterState> filters;
    MatchesFilterType filterType = MatchesFilterType::all;
    qint64 updatedAt = 0; // ms since the epoch of the last page or failed load; 0 when none
    std::optional<MatchWithGame> selectedMatch;
    // The selected match could not be had (say the backend's row does not read): the match
    // page shows its error instead of waiting for ever.
    bool selectedMatchFailed = false;

    // The list of that type, or null when the state holds none.
    const MatchesFilterState *filter(MatchesFilterType type) const;

    bool operator==(const MatchesState &) const = default;
};
