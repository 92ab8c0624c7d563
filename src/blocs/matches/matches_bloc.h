#pragma once

#include "platform/bloc.h"

// The match lists of the matches page.
struct MatchesState {
    qint64 updatedAt = 0; // ms since the epoch of the last page or failed load; 0 when none

    bool operator==(const MatchesState &) const = default;
};

// Back to no lists (sign-out).
struct ResetMatches {};

class MatchesBloc final : public Bloc<MatchesState>
{
public:
    MatchesBloc();
};
