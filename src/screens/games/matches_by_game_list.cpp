/*
 * Shows a matches bloc as a spinner, a message or the tiles. Each state goes through apply(),
 * which picks the page and fixes the stack's height to suit it, so the scrolling is left to the
 * page around it. The choice is kept in m_shows, from which retranslate() and message() work
 * later. The bloc is only read here; the loads are asked for by GamePage.
 */
#include "screens/games/matches_by_game_list.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "screens/games/match_tile_list.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kAreaHeight = 200;

} // namespace

MatchesByGameList::MatchesByGameList(int platform, std::shared_ptr<MatchesByGameBloc> bloc, QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::move(bloc))
    , m_pages(new QStackedWidget(this))
    , m_spinner(new QWidget(m_pages))
    , m_message(new PlainText({}, m_pages))
    , m_tiles(new MatchTileList(platform, m_pages))
{
    setObjectName(QStringLiteral("matches_by_game"));
    m_message->setObjectName(QStringLiteral("matches_by_game_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextFont(style::bodyFont(style::fontSize::field));
    m_message->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    auto *spinnerColumn = new QVBoxLayout(m_spinner);
    spinnerColumn->addWidget(new Spinner(m_spinner), 0, Qt::AlignCenter);
    m_pages->addWidget(m_spinner);
    m_pages->addWidget(m_message);
    m_pages->addWidget(m_tiles);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    if (m_bloc) {
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] { apply(m_bloc->state()); });
        // Applies the state the bloc already has, as the signal tells only of later ones.
        apply(m_bloc->state());
    }
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

QString MatchesByGameList::message() const
{
    // The label keeps its text while hidden, so the text counts only when the message page is the
    // one shown.
    return m_shows == Shows::empty || m_shows == Shows::failure ? m_message->text() : QString();
}

void MatchesByGameList::apply(const MatchesByGameState &state)
{
    // Matches win over the status, so a later page that fails to load leaves the tiles standing.
    if (!state.matches.isEmpty()) {
        m_shows = Shows::tiles;
        m_tiles->setMatches(state.matches);
        // Read after setMatches(), since the hint is counted from the new rows. Left to itself,
        // the stack would make room for its tallest page.
        m_pages->setFixedHeight(m_tiles->sizeHint().height());
        m_pages->setCurrentWidget(m_tiles);
        return;
    }
    m_tiles->setMatches({});
    // Reached only without matches: initial gives the spinner, success the text for no matches,
    // and every other status the error text.
    m_shows = state.status == BlocStatus::initial ? Shows::spinner
        : state.status == BlocStatus::success     ? Shows::empty
                                                  : Shows::failure;
    m_pages->setFixedHeight(kAreaHeight);
    m_pages->setCurrentWidget(m_shows == Shows::spinner ? m_spinner : static_cast<QWidget *>(m_message));
    // The message text depends on m_shows, so it is set again once that is known.
    retranslate();
}

void MatchesByGameList::retranslate()
{
    const MatchesErrorsTexts texts = appTexts().matches().errors();
    m_message->setText(m_shows == Shows::failure ? texts.loadingError() : texts.noMatches());
    m_tiles->setAccessibleName(appTexts().matches().title());
}
