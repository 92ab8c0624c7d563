/*
 * Tells whether the watched match's page is the router's current path, and leads a removed player
 * from it to the match list. The id is asked for anew at each call, and the router pointer turns
 * null once the router is gone.
 */
#include "screens/matches/match_page_leaver.h"

#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"
#include "models/route_names.h"
#include "platform/app_log.h"
#include "router/router.h"

#include <QStackedWidget>

#include <chrono>

MatchPageLeaver::MatchPageLeaver(SelectedId selectedId, Router &router)
    : m_selectedId(std::move(selectedId))
    , m_router(&router)
{
}

std::optional<QString> MatchPageLeaver::selectedMatchId() const
{
    return m_selectedId ? m_selectedId() : std::nullopt;
}

bool MatchPageLeaver::isShown() const
{
    const std::optional<QString> id = selectedMatchId();
    return m_router && id && m_router->path() == routes::withParameter(routes::match, *id);
}

void MatchPageLeaver::leaveRemovedMatch()
{
    if (!m_router) {
        appLog().warning(QStringLiteral("MatchPageLeaver: no router to leave the match page"));
        return;
    }
    QWidget *context = m_router->currentPage();
    // With no page the outlet carries the toast; with neither, the list still opens.
    if (!context)
        context = m_router->outlet();
    if (context)
        showErrorToast(context, appTexts().match().removedFromMatch(), std::chrono::seconds(3));
    m_router->go(QString::fromLatin1(routes::matches));
}
