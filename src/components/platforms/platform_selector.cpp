/*
 * Shows a heading, a thin rule and a grid of family cards, and edits the caller's list of platform
 * ids in place. The list is read once to build the cards; after that, each chip click goes through
 * togglePlatform(), which updates chip, list and card in turn and then signals the change. The
 * list is not copied or owned, so it must outlive the selector. Height queries and actual
 * placement share the same grid routine, which keeps the reported height in line with the layout.
 */
#include "components/platforms/platform_selector.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/animation/entry_fade.h"
#include "components/i18n/language_follower.h"
#include "components/platforms/platform_chip.h"
#include "components/platforms/platform_family_card.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"

#include <QLinearGradient>
#include <QPainter>

#include <functional>

namespace {

constexpr int kTop = 20;
constexpr int kHeadingGap = 6;
constexpr int kRuleGap = 20;
constexpr int kGridGap = 40;
constexpr int kBottom = 20;
constexpr int kCardGap = 24;

// Joins a family's name with the function that lists its platforms, given the selected ids.
struct FamilySource {
    const char *name;
    QList<PlatformDescriptor> (*platforms)(const QList<int> &);
};

// The order here is the order of the cards in the grid. Names must equal those in
// platformFamilies() exactly, since they are the only link between the two.
const FamilySource kFamilies[] = {
    {"PlayStation", playStationPlatforms}, {"Xbox", xboxPlatforms},     {"PC Gaming", pcPlatforms},
    {"Nintendo", nintendoPlatforms},       {"Mobile", mobilePlatforms},
};

} // namespace

// The limits belong to the wider layout: 399 gives one column, 400 two and 600 three.
int platformGridColumns(int width)
{
    if (width < 400)
        return 1;
    if (width < 600)
        return 2;
    return 3;
}

PlatformSelector::PlatformSelector(QList<int> *platformIds, QWidget *parent)
    : QWidget(parent)
    , m_platformIds(platformIds)
    , m_heading(new PlainText({}, this))
    , m_subtitle(new PlainText({}, this))
    , m_headerFade(new EntryFade(this, std::chrono::milliseconds(0)))
    , m_gridFade(new EntryFade(this, style::duration::fadeIn))
{
    setObjectName(QStringLiteral("platform_selector"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    QFont heading = style::bodyFont(style::fontSize::heading, QFont::Bold);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_heading->setTextFont(heading);
    m_heading->setObjectName(QStringLiteral("platform_selector_heading"));
    markAsHeading(m_heading);
    m_subtitle->setTextFont(style::bodyFont(style::fontSize::body));
    m_subtitle->setColour(style::withOpacity(style::colour::white, 0.38));
    m_heading->setFadeIn(std::chrono::milliseconds(0));
    m_subtitle->setFadeIn(std::chrono::milliseconds(0));

    // A null list is accepted: nothing starts selected, and chips still toggle and signal without
    // storing ids.
    const QList<int> selected = platformIds ? *platformIds : QList<int>();
    const QList<PlatformDescriptor> families = platformFamilies();
    for (const FamilySource &source : kFamilies) {
        // If no name matches, the card falls back to the first family, or to an empty descriptor
        // when there are none, so a card is made for every row.
        PlatformDescriptor family = families.isEmpty() ? PlatformDescriptor{} : families.first();
        for (const PlatformDescriptor &candidate : families) {
            if (candidate.name == QLatin1String(source.name)) {
                family = candidate;
                break;
            }
        }
        auto *card = new PlatformFamilyCard(
            family, source.platforms(selected), [this](PlatformChip *chip) { togglePlatform(chip); }, this);
        // One fade is shared by all the cards, and through them by their chips, so the grid
        // appears as a whole.
        card->setFade(m_gridFade);
        m_cards.append(card);
    }
    connect(m_headerFade, &EntryFade::opacityChanged, this, qOverload<>(&QWidget::update));
    // The labels were created empty; this first call gives them their text.
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void PlatformSelector::retranslate()
{
    const auto &page = appTexts().profile().platformsPage();
    m_heading->setText(page.platformsManagement());
    m_subtitle->setText(page.configureNetworks());
    // A new language can change how the labels wrap. The parent is told that the height may
    // differ, and the children are placed again at once, because an unchanged size would bring no
    // resize event.
    updateGeometry();
    layoutContent();
}

PlatformChip *PlatformSelector::chip(int platformId) const
{
    for (PlatformFamilyCard *card : m_cards) {
        for (PlatformChip *chip : card->chips()) {
            if (chip->entry().id == platformId)
                return chip;
        }
    }
    return nullptr;
}

void PlatformSelector::togglePlatform(PlatformChip *chip)
{
    // Reads the entry's flag and not isChecked(): the button has already flipped its checked state
    // when clicked arrives, while the flag still holds the old value.
    const bool nowSelected = !chip->selected();
    chip->setSelected(nowSelected);
    const int id = chip->entry().id;
    if (m_platformIds) {
        // The check keeps an id from being listed twice; new ids go to the end, so the list keeps
        // the order of selection.
        if (nowSelected && !m_platformIds->contains(id))
            m_platformIds->append(id);
        else if (!nowSelected)
            m_platformIds->removeOne(id);
    }
    // Comes after setSelected(), because the card works out its active state from its chips.
    for (PlatformFamilyCard *card : m_cards) {
        if (card->chips().contains(chip))
            card->selectionChanged();
    }
    emit platformsChanged();
}

// Must add up the same steps as layoutContent(); the final 1 is the rule's own height.
int PlatformSelector::headerHeight(int width) const
{
    return kTop + m_heading->heightForWidth(width) + kHeadingGap + m_subtitle->heightForWidth(width) + kRuleGap + 1;
}

// Walks the cards row by row and returns the grid's height; widgets are moved only when apply is
// true. A width of 900 gives 3 columns of (900 - 48) / 3 = 284 px, so five cards fill two rows.
int PlatformSelector::gridHeight(int width, bool apply)
{
    const int columns = platformGridColumns(width);
    const int cardWidth = (width - (columns - 1) * kCardGap) / columns;
    const int top = headerHeight(width) + kGridGap;
    int y = top;
    for (int start = 0; start < m_cards.size(); start += columns) {
        int rowHeight = 0;
        // The tallest card sets the row's height and the others are stretched to it, so borders
        // line up.
        for (int i = start; i < qMin(int(m_cards.size()), start + columns); ++i)
            rowHeight = qMax(rowHeight, m_cards[i]->heightForWidth(cardWidth));
        if (apply) {
            for (int i = start; i < qMin(int(m_cards.size()), start + columns); ++i)
                m_cards[i]->setGeometry((i - start) * (cardWidth + kCardGap), y, cardWidth, rowHeight);
        }
        y += rowHeight + kCardGap;
    }
    if (apply)
        m_columns = columns;
    // Each row added a gap below itself; the last one is taken off again.
    return y - kCardGap - top;
}

int PlatformSelector::heightForWidth(int width) const
{
    // The cast is only for the shared routine: with apply false it changes no member and moves no
    // card.
    auto *self = const_cast<PlatformSelector *>(this);
    return headerHeight(width) + kGridGap + self->gridHeight(width, false) + kBottom;
}

QSize PlatformSelector::sizeHint() const
{
    return {900, heightForWidth(900)};
}

QSize PlatformSelector::minimumSizeHint() const
{
    // Its height follows its width (heightForWidth): a minimum height taken at the narrowest
    // width, one card per row, would hold a wide selector two screens tall.
    return {280, headerHeight(280)};
}

void PlatformSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void PlatformSelector::layoutContent()
{
    const int w = width();
    int y = kTop;
    const int headingHeight = m_heading->heightForWidth(w);
    m_heading->setGeometry(0, y, w, headingHeight);
    y += headingHeight + kHeadingGap;
    const int subtitleHeight = m_subtitle->heightForWidth(w);
    m_subtitle->setGeometry(0, y, w, subtitleHeight);
    y += subtitleHeight + kRuleGap;
    // Kept for paintEvent(), which draws the rule itself, as it is not a child widget.
    m_ruleY = y;
    gridHeight(w, true);
}

void PlatformSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_headerFade->opacity());
    QLinearGradient rule(0, 0, width(), 0);
    rule.setColorAt(0, QColor::fromRgba(style::colour::lilac));
    // The colour fades to nothing at 60 % of the width, so on a 900 px selector the rule ends at
    // 540.
    rule.setColorAt(0.6, style::withOpacity(style::colour::lilac, 0));
    painter.fillRect(QRectF(0, m_ruleY, width(), 1), rule);
}
