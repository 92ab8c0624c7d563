/*
 * Ties three segments to the filter types through one table, kOrder: a press goes out as chosen,
 * while setType and type translate between index and type.
 */
#include "screens/browse/matches_filter_bar.h"

#include "components/i18n/language_follower.h"

#include <QAbstractButton>

namespace {

// Position i here is segment i. retranslate writes its texts by the same positions, so both must
// change together.
constexpr MatchesFilterType kOrder[] = {MatchesFilterType::all, MatchesFilterType::created, MatchesFilterType::joined};

} // namespace

MatchesFilterBar::MatchesFilterBar(QWidget *parent)
    : SegmentedControl(parent)
{
    setObjectName(QStringLiteral("matches_filter"));
    setSegments({QString(), QString(), QString()});
    for (int i = 0; i < count(); ++i)
        segment(i)->setObjectName(QStringLiteral("matches_filter_") + enumName(kOrder[i]));
    retranslate();
    connect(this, &SegmentedControl::activated, this, [this](int index) {
        if (index >= 0 && index < int(std::size(kOrder)))
            emit chosen(kOrder[index]);
    });
}

void MatchesFilterBar::setType(MatchesFilterType type)
{
    // A type that is not in the table leaves the current segment as it is.
    for (int i = 0; i < int(std::size(kOrder)); ++i)
        if (kOrder[i] == type)
            setCurrentIndex(i);
}

MatchesFilterType MatchesFilterBar::type() const
{
    const int index = currentIndex();
    // No current segment, such as index -1, reads as all.
    return index >= 0 && index < int(std::size(kOrder)) ? kOrder[index] : MatchesFilterType::all;
}

void MatchesFilterBar::retranslate()
{
    const MatchesTexts texts = appTexts().matches();
    setSegmentText(0, texts.all());
    setSegmentText(1, texts.created());
    setSegmentText(2, texts.joined());
    setAccessibleName(texts.title());
}
