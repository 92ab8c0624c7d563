/*
 * Keeps a column of sections, one per platform, in step with the games bloc, and switches to the
 * empty state when there are platforms but no games. A state change leads to refresh(), which
 * reads the whole state, reuses the sections it has, creates missing ones, drops the rest and then
 * puts them in order. Signals of the sections and of the empty state are passed on, so an owner
 * connects only to this widget. The progress bar is driven apart from that, through setLoading().
 */
#include "screens/home/home_platform_list.h"

#include "blocs/games/player_games_bloc.h"
#include "components/animation/linear_progress.h"
#include "components/style/app_style.h"
#include "screens/home/home_empty_state.h"
#include "screens/home/platform_games_section.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSectionGap = 40;

// The area takes ownership of the content and resizes it to its own width, so only vertical
// scrolling remains.
QScrollArea *scrollAreaOf(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which switches the content's background fill on.
    content->setAutoFillBackground(false);
    return area;
}

} // namespace

HomePlatformList::HomePlatformList(std::shared_ptr<PlayerGamesBloc> bloc, std::shared_ptr<NetworkImageCache> images,
                                   QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::move(bloc))
    , m_images(std::move(images))
    , m_pages(new QStackedWidget(this))
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
    , m_progress(new LinearProgress(m_content))
    , m_empty(new HomeEmptyState)
{
    setObjectName(QStringLiteral("home_platform_list"));
    m_progress->setObjectName(QStringLiteral("home_progress"));
    m_scroll = scrollAreaOf(m_content, m_pages);
    m_scroll->setObjectName(QStringLiteral("home_scroll"));
    m_emptyScroll = scrollAreaOf(m_empty, m_pages);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kSectionGap);
    // The bar keeps index 0 even while hidden, and the stretch stays last; refresh() counts on
    // both when it inserts sections between them.
    m_column->addWidget(m_progress);
    m_column->addStretch(1);
    m_progress->hide();
    m_pages->addWidget(m_scroll);
    m_pages->addWidget(m_emptyScroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    connect(m_empty, &HomeEmptyState::newMatch, this, &HomePlatformList::newMatch);
    if (m_bloc)
        connect(m_bloc.get(), &BlocBase::stateChanged, this, &HomePlatformList::refresh);
    refresh();
}

void HomePlatformList::setLoading(bool loading)
{
    m_loading = loading;
    m_progress->setVisible(loading);
}

bool HomePlatformList::showsProgress() const
{
    // isHidden() reads the bar's own flag, so the answer holds even before the page itself is on
    // screen.
    return m_shows == Shows::column && !m_progress->isHidden();
}

std::vector<PlatformGamesSection *> HomePlatformList::sections() const
{
    return m_sections;
}

PlatformGamesSection *HomePlatformList::section(int platform) const
{
    for (PlatformGamesSection *section : m_sections)
        if (section->platform() == platform)
            return section;
    return nullptr;
}

void HomePlatformList::refresh()
{
    // A copy, so the list being walked stays the same if the bloc changes while the sections are
    // updated.
    const PlayerGamesState state = m_bloc ? m_bloc->state() : PlayerGamesState{};
    bool anyGame = false;
    for (const std::shared_ptr<PlatformGamesState> &platform : state.platforms)
        anyGame = anyGame || (platform && !platform->games.isEmpty());
    // Without any platform the column shows, not the empty state, since nothing is known yet about
    // the player's games.
    m_shows = !state.platforms.isEmpty() && !anyGame ? Shows::empty : Shows::column;
    m_pages->setCurrentWidget(m_shows == Shows::empty ? static_cast<QWidget *>(m_emptyScroll) : m_scroll);

    // The sections of the state's platforms, in its order; the others go.
    std::vector<PlatformGamesSection *> next;
    for (const std::shared_ptr<PlatformGamesState> &platform : state.platforms) {
        if (!platform)
            continue;
        PlatformGamesSection *section = this->section(platform->platform);
        if (std::find(next.begin(), next.end(), section) != next.end())
            continue; // a platform twice: the first one shows
        if (!section) {
            section = new PlatformGamesSection(platform->platform, m_bloc, m_images, m_content);
            connect(section, &PlatformGamesSection::gameChosen, this, &HomePlatformList::gameChosen);
        }
        section->apply(*platform);
        next.push_back(section);
    }
    for (PlatformGamesSection *section : m_sections) {
        if (std::find(next.begin(), next.end(), section) != next.end())
            continue;
        // deleteLater() acts only once control is back in the event loop, so the section leaves
        // the layout and is hidden now. The delay also matters when this call stems from the
        // section's own code.
        m_column->removeWidget(section);
        section->hide();
        section->deleteLater();
    }
    // In order after the progress bar; a section already in its place stays untouched.
    for (std::size_t i = 0; i < next.size(); ++i) {
        // Section i belongs at index i + 1. If the column holds A, B and the state now says B, A,
        // then B moves from 2 to 1, which pushes A to 2, where it is left alone.
        if (m_column->indexOf(next[i]) == int(i) + 1)
            continue;
        m_column->removeWidget(next[i]);
        m_column->insertWidget(int(i) + 1, next[i]);
    }
    m_sections = std::move(next);
}
