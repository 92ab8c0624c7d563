/*
 * Fills a page without margins with the shared GameSearchStep in its openForm mode; m_context must
 * stay declared before m_search, which is built from it.
 */
#include "screens/games/search_game_page.h"

#include "screens/new_match/game_search_step.h"

#include <QVBoxLayout>

SearchGamePage::SearchGamePage(NewMatchContext context, int platform, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_platform(platform)
    , m_search(new GameSearchStep(m_context, platform, this, GameSearchStep::OnPick::openForm))
{
    setObjectName(QStringLiteral("SearchGamePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_search);
}
