/*
 * Connects the filter bar, the cards and the refresh trigger to the matches holder of the context.
 * User actions become events added to the holder, and its answers return through stateChanged to
 * onState, which sets the filter, the end mark and the body from one state. The constructor takes
 * the same steps once by hand, since the signal only reports later changes. Without a holder the
 * page is still built, but it asks for nothing.
 */
#include "screens/browse/matches_page.h"

#include "blocs/matches/matches_bloc.h"
#include "components/accessibility/kit_accessibility.h"
#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/navigation/refresh_trigger.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "models/route_names.h"
#include "screens/browse/match_card_wrap.h"
#include "screens/browse/matches_filter_bar.h"
#include "screens/browse/matches_list_body.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTitleSize = 32;
constexpr qreal kGlowBlur = 18;

} // namespace

// Members are set up in the order the header declares them, so m_context has to stay ahead of
// m_body, which is built from it. The parameter itself is already moved from by then.
MatchesPage::MatchesPage(BrowseContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_title(new PlainText({}, this))
    , m_subtitle(new PlainText({}, this))
    , m_filter(new MatchesFilterBar(this))
    , m_body(new MatchesListBody(m_context.matches, m_context.images, this))
    , m_refresh(new RefreshTrigger(this, RefreshTrigger::atOnce([this] {
                                       // Checked at each refresh, so that the trigger does nothing
                                       // on a page without a holder.
                                       if (m_context.matches)
                                           m_context.matches->add(InitMatches{});
                                   })))
{
    setObjectName(QStringLiteral("MatchesPage"));
    m_title->setObjectName(QStringLiteral("matches_title"));
    m_title->setTextFont(style::displayFont(kTitleSize));
    m_title->setWordWrap(false);
    markAsHeading(m_title);
    // With no offset the shadow spreads evenly to all sides and reads as a glow. The title takes
    // ownership of the effect.
    auto *glow = new QGraphicsDropShadowEffect(m_title);
    glow->setOffset(0, 0);
    glow->setBlurRadius(kGlowBlur);
    glow->setColor(style::withOpacity(style::colour::lilac, 0.8));
    m_title->setGraphicsEffect(glow);
    m_subtitle->setObjectName(QStringLiteral("matches_subtitle"));
    m_subtitle->setTextFont(style::bodyFont(style::fontSize::body));
    m_subtitle->setColour(style::withOpacity(style::colour::white, 0.7));
    IconButton *refreshButton
        = m_refresh->makeButton(appTexts().utils().reload(), QColor::fromRgba(style::colour::white), this);
    refreshButton->setObjectName(QStringLiteral("matches_refresh"));

    auto *titles = new QVBoxLayout;
    titles->setSpacing(style::spacing::xs);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto *header = new QHBoxLayout;
    // The titles take the spare width, which keeps the filter and the button at the far end.
    header->addLayout(titles, 1);
    header->addSpacing(style::spacing::page);
    header->addWidget(m_filter, 0, Qt::AlignVCenter);
    header->addSpacing(style::spacing::m);
    header->addWidget(refreshButton, 0, Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::spacing::page);
    layout->addLayout(header);
    layout->addWidget(m_body, 1);
    // The two calls form one chain, filter, refresh button, cards, so the second must start where
    // the first ended.
    setTabOrder(m_filter, refreshButton);
    setTabOrder(refreshButton, m_body->cards());

    connect(m_filter, &MatchesFilterBar::chosen, this, [this](MatchesFilterType type) {
        if (m_context.matches)
            m_context.matches->add(SelectMatchesFilter{type});
    });
    connect(m_body->cards(), &KeyedListView::nearEnd, this, &MatchesPage::loadMore);
    connect(m_body->cards(), &KeyedListView::rowActivated, this, [this](const QString &id) {
        // push is a function that may be empty; a card then opens nothing.
        if (m_context.push && !id.isEmpty())
            m_context.push(routes::withParameter(routes::match, id), {});
    });
    if (m_context.matches) {
        connect(m_context.matches.get(), &BlocBase::stateChanged, this, &MatchesPage::onState);
        m_filter->setType(m_context.matches->state().filterType);
        showEndReached(m_context.matches->state());
        m_body->apply(m_context.matches->state());
        // Starting from the present state means that a holder with no lists yet is not taken for a
        // reset. The body asks for the first list itself.
        m_hadLists = !m_context.matches->state().filters.isEmpty();
    }
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void MatchesPage::later(std::function<void()> call)
{
    // Never from inside the holder's own signal: its handlers would run in the middle of it.
    QPointer<MatchesPage> self(this);
    // A zero timer runs the call on a later turn of the event loop. If the page is gone by then,
    // the call is dropped, so it may capture this.
    QTimer::singleShot(0, this, [self, call = std::move(call)] {
        if (self)
            call();
    });
}

void MatchesPage::onState()
{
    const MatchesState &state = m_context.matches->state();
    m_filter->setType(state.filterType);
    // Lists that went (a reset after sign-out or a new match) come back at once while shown.
    if (state.filters.isEmpty() && m_hadLists) {
        // Only the step from some lists to none leads here: when a second empty state arrives,
        // m_hadLists is already false and no further InitMatches is sent.
        later([this] { m_context.matches->add(InitMatches{}); });
    }
    m_hadLists = !state.filters.isEmpty();
    // The end mark is set before the rows change, so the cards get the new list already knowing
    // whether more can come.
    showEndReached(state);
    m_body->apply(state);
}

void MatchesPage::showEndReached(const MatchesState &state)
{
    // The cards stop asking for pages once the shown list has them all.
    const MatchesFilterState *list = state.filter(state.filterType);
    // A missing list counts as not at its end.
    m_body->cards()->setEndReached(list && list->hasReachedMax);
}

void MatchesPage::loadMore()
{
    if (!m_context.matches)
        return;
    const MatchesState &state = m_context.matches->state();
    const MatchesFilterState *list = state.filter(state.filterType);
    // The next page's query is built from the list shown, so without one there is nothing to ask
    // for.
    if (!list)
        return;
    // The holder throttles and drops repeats.
    m_context.matches->add(LoadMoreMatches{MatchesBloc::nextPageQuery(*list)});
}

void MatchesPage::retranslate()
{
    const MatchesTexts texts = appTexts().matches();
    m_title->setText(texts.pageTitle());
    m_title->setAccessibleName(texts.pageTitle());
    m_subtitle->setText(texts.pageSubtitle());
    // The filter bar does not follow the language by itself, so the page passes the change on. The
    // body follows it on its own.
    m_filter->retranslate();
}
