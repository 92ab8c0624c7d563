/*
 * Runs a search field over a stack of pages of which show() picks one. An edit goes through
 * onChanged(), which waits for the text to settle, and refresh() then starts one of two
 * coroutines: the latest games for an empty field, a search for other text. A question takes a
 * number from m_ask, and its coroutine compares that after the wait, since replies can come back
 * in another order than they were asked. A picked cell returns only its key, which is looked up in
 * the list behind the grid and handed to choose().
 */
#include "screens/new_match/game_search_step.h"

#include "components/animation/spinner.h"
#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"
#include "components/i18n/language_follower.h"
#include "components/lists/keyed_list_view.h"
#include "components/media/game_results_grid.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "models/route_names.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "router/new_match_route_extra.h"
#include "services/match_service.h"
#include "services/rawg_service.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHeadingSize = 20;

// Games with no positive id fall back on their position, so two of them still get different keys:
// id 0 at index 2 gives "at-2", id 42 gives "42". A lookup must therefore pass the same index the
// cell was built with.
QString keyOf(int id, qsizetype index)
{
    return id > 0 ? QString::number(id) : QStringLiteral("at-") + QString::number(index);
}

} // namespace

// The context is moved into m_context, the first member, so the grids take their images from there
// and not from the moved-from parameter. m_pages is likewise declared before the pages that take
// it as parent.
GameSearchStep::GameSearchStep(NewMatchContext context, int platform, QWidget *parent, OnPick onPick)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_platform(platform)
    , m_onPick(onPick)
    , m_field(new SearchForm({}, this))
    , m_pages(new QStackedWidget(this))
    , m_loadingPage(new QWidget(m_pages))
    , m_loadingText(new PlainText({}, m_loadingPage))
    , m_loadingSpinner(new Spinner(m_loadingPage, style::size::spinner))
    , m_message(new PlainText({}, m_pages))
    , m_latestPage(new QWidget(m_pages))
    , m_latestHeading(new PlainText({}, m_latestPage))
    , m_latestGrid(new GameResultsGrid(m_context.images, m_latestPage))
    , m_spinnerPage(new QWidget(m_pages))
    , m_resultsGrid(new GameResultsGrid(m_context.images, m_pages))
    , m_empty(new QWidget(m_pages))
{
    setObjectName(QStringLiteral("game_search_step"));
    m_field->setObjectName(QStringLiteral("game_search_field"));
    m_field->input()->lineEdit()->setObjectName(QStringLiteral("game_search_field_edit"));
    m_field->setClearable(false); // the step gives the field no clear action
    m_latestGrid->setObjectName(QStringLiteral("latest_games_grid"));
    m_resultsGrid->setObjectName(QStringLiteral("search_results_grid"));
    m_latestGrid->view()->setObjectName(QStringLiteral("latest_games_view"));
    m_resultsGrid->view()->setObjectName(QStringLiteral("search_results_view"));
    m_message->setObjectName(QStringLiteral("game_search_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    m_message->setTextFont(style::bodyFont(style::fontSize::field));
    m_loadingText->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    m_loadingText->setTextFont(style::bodyFont(style::fontSize::field));
    auto *loadingRow = new QHBoxLayout(m_loadingPage);
    loadingRow->addStretch(1);
    loadingRow->addWidget(m_loadingText);
    loadingRow->addSpacing(style::spacing::m);
    loadingRow->addWidget(m_loadingSpinner);
    loadingRow->addStretch(1);
    m_latestHeading->setTextFont(style::bodyFont(kHeadingSize, QFont::Bold));
    m_latestHeading->setColour(Qt::white);
    auto *latestColumn = new QVBoxLayout(m_latestPage);
    latestColumn->setContentsMargins(0, 0, 0, 0);
    latestColumn->setSpacing(style::spacing::l);
    latestColumn->addWidget(m_latestHeading);
    latestColumn->addWidget(m_latestGrid, 1);
    auto *spinnerRow = new QHBoxLayout(m_spinnerPage);
    spinnerRow->addWidget(new Spinner(m_spinnerPage, style::size::spinner), 0, Qt::AlignCenter);
    for (QWidget *page : {m_loadingPage, static_cast<QWidget *>(m_message), m_latestPage, m_spinnerPage,
                          static_cast<QWidget *>(m_resultsGrid), m_empty})
        m_pages->addWidget(page);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style::spacing::xl);
    column->addWidget(m_field);
    column->addWidget(m_pages, 1);
    connect(m_field, &SearchForm::changed, this, &GameSearchStep::onChanged);
    // The keys are worked out again from m_latest, which loadLatest() replaces together with the
    // grid's cells, so the positions agree.
    connect(m_latestGrid, &GameResultsGrid::picked, this, [this](const QString &key) {
        for (qsizetype i = 0; i < m_latest.size(); ++i)
            if (keyOf(m_latest.at(i).gameId, i) == key) {
                const GameSummary &game = m_latest.at(i);
                // The form and the backend know a game by its RAWG id.
                choose(RawgGame{game.name, game.gameId, game.background});
                return;
            }
    });
    connect(m_resultsGrid, &GameResultsGrid::picked, this, [this](const QString &key) {
        for (qsizetype i = 0; i < m_results.size(); ++i)
            if (keyOf(m_results.at(i).id, i) == key) {
                choose(m_results.at(i));
                return;
            }
    });
    retranslate();
    followLanguage(this, [this] { retranslate(); });
    refresh();
}

void GameSearchStep::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_field->setLabel(texts.createMatch().searchGame());
    m_loadingText->setText(texts.createMatch().loadingRecomendations());
    m_latestHeading->setText(texts.recommendations().forYou());
    m_latestGrid->view()->setAccessibleName(texts.recommendations().forYou());
    m_resultsGrid->view()->setAccessibleName(texts.createMatch().searchResults());
    // Showing the same state again fetches the message text in the new language; no question is
    // asked.
    show(m_shows);
}

// The label keeps its last text while another page is up, so the current page is checked first.
QString GameSearchStep::message() const
{
    return m_pages->currentWidget() == m_message ? m_message->text() : QString();
}

// Each change starts its own timer and none is cancelled; m_pending counts those still running,
// and only the last one to end may ask. Typing "abc" within a second brings it to 3, the first two
// timers lower it to 1, and the third reaches 0 and searches once.
void GameSearchStep::onChanged(const QString &text)
{
    ++m_pending;
    QPointer<GameSearchStep> self(this);
    m_context.delayed(kSettle, this, [self] {
        // Checked before any member is touched, in case the step is deleted before the delay ends.
        if (!self)
            return;
        --self->m_pending;
        // An emptied field asked at once; only a settled text asks here.
        if (self->m_pending == 0 && !self->m_field->text().isEmpty())
            self->refresh();
    });
    if (text.isEmpty())
        refresh(); // the latest games come back at once
    else
        show(Shows::nothing);
}

void GameSearchStep::refresh()
{
    // Taken before the branches, so even a refresh that starts no question makes the answers under
    // way outdated.
    const quint64 ask = ++m_ask;
    if (m_field->text().isEmpty()) {
        show(Shows::loadingLatest);
        spawn(loadLatest(ask), QStringLiteral("GameSearchStep"));
        return;
    }
    if (m_pending > 0) {
        show(Shows::nothing);
        return;
    }
    show(Shows::searching);
    spawn(search(m_field->text(), ask), QStringLiteral("GameSearchStep"));
}

QCoro::Task<> GameSearchStep::loadLatest(quint64 ask)
{
    const AliveCheck alive(this);
    // A copy in the coroutine's frame, so the service stays alive through the wait even if the
    // step and its context are deleted.
    const std::shared_ptr<const MatchService> matches = m_context.matchService;
    std::optional<QList<GameSummary>> games;
    try {
        if (matches) {
            QCoro::Task<QList<GameSummary>> asked = matches->getLatestGames(m_platform);
            games = co_await std::move(asked);
        }
    } catch (...) {
        logFailure(QStringLiteral("GameSearchStep: the latest games failed: "), std::current_exception(),
                   AppLogger::Level::warning);
    }
    // The alive check comes first: m_ask belongs to the step and must not be read once that is
    // deleted.
    if (!alive || ask != m_ask)
        co_return;
    // No value means a failure or a null service; an empty list is a real answer and shows the
    // message for no games.
    if (!games)
        co_return; // the loading text stays
    m_latest = *games;
    QList<GameCell> cells;
    for (qsizetype i = 0; i < m_latest.size(); ++i)
        cells << GameCell{keyOf(m_latest.at(i).gameId, i), m_latest.at(i).name,
                          m_latest.at(i).background.value_or(QString())};
    m_latestGrid->setGames(cells);
    show(m_latest.isEmpty() ? Shows::noLatest : Shows::latest);
}

// The text is taken by value, because the field may change during the wait and the copy is
// compared with it afterwards.
QCoro::Task<> GameSearchStep::search(QString text, quint64 ask)
{
    const AliveCheck alive(this);
    const std::shared_ptr<const RawgService> rawg = m_context.rawg;
    std::optional<QList<RawgGame>> games;
    try {
        if (rawg) {
            QCoro::Task<QList<RawgGame>> asked = rawg->searchGame(text, QString::number(m_platform));
            games = co_await std::move(asked);
        }
    } catch (...) {
        logFailure(QStringLiteral("GameSearchStep: the game search failed: "), std::current_exception(),
                   AppLogger::Level::warning);
    }
    // Typing on does not move m_ask until the text settles, so the number alone would let through
    // an answer for "hal" while the field already reads "half".
    if (!alive || ask != m_ask || text != m_field->text())
        co_return; // asked for a text no longer in the field
    // A null service ends here too, as if the search had failed.
    if (!games) {
        show(Shows::searchFailed);
        co_return;
    }
    m_results = *games;
    QList<GameCell> cells;
    for (qsizetype i = 0; i < m_results.size(); ++i)
        cells << GameCell{keyOf(m_results.at(i).id, i), m_results.at(i).name,
                          m_results.at(i).backgroundImage.value_or(QString())};
    m_resultsGrid->setGames(cells);
    show(m_results.isEmpty() ? Shows::noResults : Shows::results);
}

void GameSearchStep::choose(const RawgGame &game)
{
    if (m_onPick == OnPick::emitPicked) {
        emit picked(game);
        return;
    }
    if (m_context.push)
        m_context.push(QLatin1String(routes::newMatchForm), QVariant::fromValue(NewMatchRouteExtra{game, m_platform}));
}

// The state is kept so that retranslate() can repeat the call. Three states share the one message
// label, so each sets its text before bringing it up.
void GameSearchStep::show(Shows shows)
{
    m_shows = shows;
    const TextCatalog &texts = appTexts();
    switch (shows) {
    case Shows::loadingLatest: m_pages->setCurrentWidget(m_loadingPage); break;
    case Shows::noLatest:
        m_message->setText(texts.recommendations().empty());
        m_pages->setCurrentWidget(m_message);
        break;
    case Shows::latest: m_pages->setCurrentWidget(m_latestPage); break;
    case Shows::nothing: m_pages->setCurrentWidget(m_empty); break;
    case Shows::searching: m_pages->setCurrentWidget(m_spinnerPage); break;
    case Shows::searchFailed:
        m_message->setText(texts.createMatch().searchError());
        m_pages->setCurrentWidget(m_message);
        break;
    case Shows::noResults:
        // With kHintLength at 3, "abc" without results brings the hint and "abcd" the plain
        // message for an empty search.
        m_message->setText(m_field->text().size() <= kHintLength ? texts.createMatch().searchHint()
                                                                 : texts.createMatch().emptySearch());
        m_pages->setCurrentWidget(m_message);
        break;
    case Shows::results: m_pages->setCurrentWidget(m_resultsGrid); break;
    }
}
