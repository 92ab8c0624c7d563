/*
 * Fetches one platform's games a single time, when the page is built, and swaps a spinner for a
 * grid of cards once they arrive. The constructor puts both views in a stack and spawns the
 * coroutine load(), which awaits the context's platformGames function and hands the result to the
 * grid. The stack's current widget is the only record of which state the page is in.
 */
#include "screens/games/platform_games_page.h"

#include "components/animation/spinner.h"
#include "components/lists/keyed_list_view.h"
#include "components/media/game_results_grid.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"

#include <QStackedWidget>
#include <QVBoxLayout>

PlatformGamesPage::PlatformGamesPage(QString platform, BrowseContext context, QWidget *parent)
    : QWidget(parent)
    , m_platform(std::move(platform))
    , m_context(std::move(context))
    , m_pages(new QStackedWidget(this))
    , m_spinner(new QWidget(m_pages))
    , m_games(new GameResultsGrid(m_context.images, m_pages))
{
    setObjectName(QStringLiteral("PlatformGamesPage"));
    m_games->view()->setObjectName(QStringLiteral("platform_games_view"));
    auto *spinnerColumn = new QVBoxLayout(m_spinner);
    spinnerColumn->addWidget(new Spinner(m_spinner), 0, Qt::AlignCenter);
    m_pages->addWidget(m_spinner);
    m_pages->addWidget(m_games);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    spawn(load(), QStringLiteral("PlatformGamesPage"));
}

bool PlatformGamesPage::showsGames() const
{
    return m_pages->currentWidget() == m_games;
}

QCoro::Task<> PlatformGamesPage::load()
{
    if (!m_context.platformGames)
        co_return;
    // The page may be deleted while the request runs, so the function and the platform are copied
    // into locals, and alive is tested before a member is touched again.
    const AliveCheck alive(this);
    auto request = m_context.platformGames;
    const QString platform = m_platform;
    std::optional<QList<RawgGame>> games;
    try {
        games = co_await request(platform);
    } catch (...) {
        logFailure(QStringLiteral("PlatformGamesPage: reading the platform's games failed: "),
                   std::current_exception());
    }
    if (!alive || !games)
        co_return;
    QList<GameCell> cells;
    for (qsizetype i = 0; i < games->size(); ++i) {
        const RawgGame &game = games->at(i);
        // A game without a positive id is keyed by its index, so the third entry with id 0 becomes
        // "at-2" and cannot clash with a numeric id.
        cells << GameCell{game.id > 0 ? QString::number(game.id) : QStringLiteral("at-") + QString::number(i),
                          game.name, game.backgroundImage.value_or(QString())};
    }
    m_games->setGames(std::move(cells));
    m_pages->setCurrentWidget(m_games);
}
