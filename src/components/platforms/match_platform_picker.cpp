/*
 * Offers one chip for each catalogue platform that the user's profile lists, and emits picked with
 * the platform's id when a chip is clicked. Every profile state change runs through showPlatforms,
 * which compares the new ids with m_shown and rebuilds the chips only if they differ.
 */
#include "components/platforms/match_platform_picker.h"

#include "blocs/profile/user_profile_bloc.h"
#include "components/layout/flow_layout.h"
#include "components/platforms/match_platforms.h"
#include "components/platforms/platform_pick_chip.h"

namespace {

constexpr int kGap = 15;

} // namespace

MatchPlatformPicker::MatchPlatformPicker(std::shared_ptr<UserProfileBloc> profile, QWidget *parent)
    : QWidget(parent)
    , m_profile(std::move(profile))
    , m_flow(new FlowLayout(this, kGap, kGap))
{
    setObjectName(QStringLiteral("match_platform_picker"));
    m_flow->setCentred(true);
    m_flow->setContentsMargins(0, 0, 0, 0);
    if (m_profile) {
        connect(m_profile.get(), &BlocBase::stateChanged, this,
                [this] { showPlatforms(m_profile->state().platforms); });
        // The signal reports later changes only, so the present state is shown by hand. Without a
        // profile the picker stays empty.
        showPlatforms(m_profile->state().platforms);
    }
}

QList<int> MatchPlatformPicker::offered() const
{
    return m_shown;
}

void MatchPlatformPicker::showPlatforms(const QList<int> &userPlatforms)
{
    // Walking the catalogue gives its order, not the user's, and drops ids it does not hold.
    QList<int> ids;
    for (const PlatformDescriptor &entry : platformCatalogue())
        if (userPlatforms.contains(entry.id))
            ids << entry.id;
    // Other profile changes end here, which keeps the existing chips and their keyboard focus.
    if (ids == m_shown)
        return;
    m_shown = ids;
    qDeleteAll(m_chips);
    m_chips.clear();
    QWidget *previous = nullptr;
    for (int id : std::as_const(ids)) {
        auto *chip = new PlatformPickChip(*catalogueEntry(id), this);
        connect(chip, &QAbstractButton::clicked, this, [this, id] { emit picked(id); });
        m_flow->addWidget(chip);
        // Chains the chips so that Tab follows the order in which they are shown.
        if (previous)
            setTabOrder(previous, chip);
        previous = chip;
        m_chips << chip;
    }
    updateGeometry();
}
