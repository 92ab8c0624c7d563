/*
 * Turns each MatchesState into one of three pages: a spinner, the cards or a message. apply looks
 * up the list of the state's filter type; while it is missing or initial, ask sends the holder a
 * SelectMatchesFilter and m_retry repeats it until the list moves on. m_shows and m_failed record
 * the outcome for the accessors and for retranslate, so apply sets them before it refreshes the
 * texts.
 */
#include "screens/browse/matches_list_body.h"

#include "blocs/matches/matches_bloc.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "screens/browse/match_card_wrap.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

MatchesListBody::MatchesListBody(std::shared_ptr<MatchesBloc> bloc, std::shared_ptr<NetworkImageCache> images,
                                 QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::move(bloc))
    , m_pages(new QStackedWidget(this))
    , m_spinnerPage(new QWidget(m_pages))
    , m_cardsPage(new QWidget(m_pages))
    , m_cards(new MatchCardWrap(std::move(images), m_cardsPage))
    , m_trailingSpinner(new Spinner(m_cardsPage, style::size::spinner))
    , m_trailingError(new PlainText({}, m_cardsPage))
    , m_message(new PlainText({}, m_pages))
    , m_retry(new QTimer(this))
{
    setObjectName(QStringLiteral("matches_list_body"));
    m_trailingSpinner->setObjectName(QStringLiteral("matches_trailing_spinner"));
    m_trailingError->setObjectName(QStringLiteral("matches_trailing_error"));
    m_message->setObjectName(QStringLiteral("matches_message"));
    for (PlainText *text : {m_trailingError, m_message}) {
        text->setAlignment(Qt::AlignCenter);
        text->setTextFont(style::bodyFont(style::fontSize::field));
        text->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    }
    auto *spinnerColumn = new QVBoxLayout(m_spinnerPage);
    spinnerColumn->addWidget(new Spinner(m_spinnerPage), 0, Qt::AlignCenter);
    auto *cardsColumn = new QVBoxLayout(m_cardsPage);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(style::spacing::s);
    // The cards take all the spare height; the spinner and the error below keep their own.
    cardsColumn->addWidget(m_cards, 1);
    cardsColumn->addWidget(m_trailingSpinner, 0, Qt::AlignHCenter);
    cardsColumn->addWidget(m_trailingError);
    m_pages->addWidget(m_spinnerPage);
    m_pages->addWidget(m_cardsPage);
    m_pages->addWidget(m_message);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetry);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!m_asked || !m_bloc)
            return;
        const MatchesState &state = m_bloc->state();
        const MatchesFilterState *list = state.filter(state.filterType);
        // Asking ends once the holder is on another type or the list has left initial. A list that
        // is missing altogether still counts as one to ask for.
        if (state.filterType != *m_asked || (list && list->status != BlocStatus::initial))
            return;
        // A load that is still on its way drops this one.
        m_bloc->add(SelectMatchesFilter{*m_asked});
        // The timer is single shot, so each round starts the next by hand, and the returns above
        // end the chain.
        m_retry->start();
    });
    followLanguage(this, [this] {
        retranslate();
        m_cards->relayOut(); // dates and chips in the new language
    });
}

bool MatchesListBody::showsTrailingSpinner() const
{
    // isHidden looks at the spinner's own flag. isVisible would also be false whenever a parent is
    // not on screen.
    return m_shows == Shows::cards && !m_trailingSpinner->isHidden();
}

QString MatchesListBody::message() const
{
    // A failure has two places: alone on the message page when there are no matches, or under the
    // cards. The current page tells which text is meant.
    if (m_shows == Shows::empty || (m_shows == Shows::failure && m_pages->currentWidget() == m_message))
        return m_message->text();
    if (m_shows == Shows::failure)
        return m_trailingError->text();
    return {};
}

void MatchesListBody::ask(MatchesFilterType type)
{
    // apply comes here for each state in which the list is still initial; without this check every
    // one of them would queue another event and push the retry back.
    if (m_asked == type)
        return;
    m_asked = type;
    m_retry->start();
    // Not from inside the holder's own signal: the event runs once this state has been shown.
    QPointer<MatchesListBody> self(this);
    // The type is captured by value, so the event asks for the type of this call even if m_asked
    // has changed by then.
    QTimer::singleShot(0, this, [self, type] {
        if (self && self->m_bloc)
            self->m_bloc->add(SelectMatchesFilter{type});
    });
}

void MatchesListBody::apply(const MatchesState &state)
{
    const MatchesFilterState *list = state.filter(state.filterType);
    if (!list || list->status == BlocStatus::initial) {
        ask(state.filterType);
        m_cards->setMatches({}); // another list's cards would stay readable behind the spinner
        m_shows = Shows::spinner;
        m_pages->setCurrentWidget(m_spinnerPage);
        return;
    }
    // Forgetting the type lets the same one be asked for again if its list later returns to
    // initial; ask would otherwise ignore it.
    m_asked.reset();
    m_retry->stop();
    m_cards->setMatches(list->matches);
    const bool failed = list->status == BlocStatus::failure;
    if (list->matches.isEmpty()) {
        // Failure and emptiness share the message page; m_failed decides which text retranslate
        // puts there.
        m_shows = failed ? Shows::failure : Shows::empty;
        m_failed = failed;
        retranslate();
        m_pages->setCurrentWidget(m_message);
        return;
    }
    m_shows = failed ? Shows::failure : Shows::cards;
    m_failed = failed;
    // The spinner and the error exclude each other: after a failure nothing is shown as coming,
    // even if the list has not reached its end.
    m_trailingSpinner->setVisible(!failed && !list->hasReachedMax);
    m_trailingError->setVisible(failed);
    retranslate();
    m_pages->setCurrentWidget(m_cardsPage);
}

void MatchesListBody::retranslate()
{
    const MatchesErrorsTexts texts = appTexts().matches().errors();
    m_message->setText(m_failed ? texts.loadingError() : texts.noMatches());
    m_trailingError->setText(texts.loadingError());
    m_cards->setAccessibleName(appTexts().matches().pageTitle());
}
