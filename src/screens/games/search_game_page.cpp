#include "screens/games/search_game_page.h"

#include "models/route_names.h"
#include "router/new_match_route_extra.h"
#include "screens/new_match/game_search_step.h"

#include <QVBoxLayout>

SearchGamePage::SearchGamePage(NewMatchContext context, int platform, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_platform(platform)
    , m_search(new GameSearchStep(m_context, platform, this))
{
    setObjectName(QStringLiteral("SearchGamePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_search);
    connect(m_search, &GameSearchStep::picked, this, [this](const RawgGame &game) {
        if (m_context.push)
            m_context.push(QString::fromLatin1(routes::newMatchForm),
                           QVariant::fromValue(NewMatchRouteExtra{game, m_platform}));
    });
}
