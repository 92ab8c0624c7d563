/*
 * Finds a list by scanning filters; the pointer it returns points into them.
 */
#include "blocs/matches/matches_state.h"

const MatchesFilterState *MatchesState::filter(MatchesFilterType type) const
{
    for (const MatchesFilterState &list : filters)
        if (list.type == type)
            return &list;
    return nullptr;
}
