#pragma once

#include "components/forms/dropdown_form_field.h"

#include <memory>

class MatchDurationCubit;

// The new match's duration: 5 to 60 minutes in steps of 5, shown as "<n> min", with a clock.
// It shows the minutes the cubit holds and sets them when the user chooses.
class DurationDropdown : public DropdownFormField
{
    Q_OBJECT

public:
    DurationDropdown(std::shared_ptr<MatchDurationCubit> duration, QWidget *parent = nullptr);

    static QList<int> choices();

private:
    void rename();

    std::shared_ptr<MatchDurationCubit> m_duration;
};
