#pragma once

#include "platform/bloc.h"

// The duration chosen in the new-match form.
struct MatchDurationState {
    int minutes = 30;

    bool operator==(const MatchDurationState &) const = default;
};

class MatchDurationCubit final : public Bloc<MatchDurationState>
{
public:
    explicit MatchDurationCubit(MatchDurationState initial = MatchDurationState{});

    // The default duration of a new match.
    static constexpr int kDefaultMinutes = 30;

    void setMinutes(int minutes);
    // Back to the default, after a match was created.
    void reset();
};
