/*
 * Keeps a drop-down of minutes and a shared cubit in step in both directions: a state change in
 * the cubit is written into the field, and a choice in the field is sent to the cubit. The cubit
 * may be null; the list can still be used then, but a choice goes nowhere and the accessible name
 * uses the default minutes.
 */
#include "components/forms/duration_dropdown.h"

#include "blocs/matches/match_duration_cubit.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"

DurationDropdown::DurationDropdown(std::shared_ptr<MatchDurationCubit> duration, QWidget *parent)
    : DropdownFormField(QStringLiteral("duration"), nullptr, parent)
    , m_duration(std::move(duration))
{
    setObjectName(QStringLiteral("duration_dropdown"));
    setPrefixIcon(AppIcon::schedule);
    setDecoration(&style::durationFieldDecoration);
    QList<DropdownItem> items;
    for (int minutes : choices())
        items << DropdownItem{minutes, QString::number(minutes) + QStringLiteral(" min"), std::nullopt};
    setItems(items);
    if (m_duration) {
        setValue(m_duration->state().minutes);
        connect(m_duration.get(), &BlocBase::stateChanged, this, [this] {
            setValue(m_duration->state().minutes);
            rename();
        });
    }
    rename();
    followLanguage(this, [this] { rename(); });
    connect(this, &DropdownFormField::changed, this, [this](const QVariant &value) {
        // An invalid QVariant would turn into 0 through toInt, so it is not passed on.
        if (m_duration && value.isValid())
            m_duration->setMinutes(value.toInt());
    });
}

// The box has no label of its own: a screen reader names it by what it holds.
void DurationDropdown::rename()
{
    const int minutes = m_duration ? m_duration->state().minutes : MatchDurationCubit::kDefaultMinutes;
    setAccessibleName(appTexts().createMatch().duration(QString::number(minutes)));
}

QList<int> DurationDropdown::choices()
{
    QList<int> minutes;
    // Both ends are included: 5, 10 and so on up to 60.
    for (int m = 5; m <= 60; m += 5)
        minutes << m;
    return minutes;
}
