#pragma once

#include "realtime/open_match_page.h"

#include <QPointer>

#include <functional>

class Router;

// The open match page as the realtime listeners see it: the match state holder tells which
// match the page watches; a player removed from that match is told so over the current page
// ("The host has removed you from the match", 3 s) and taken to the match list.
class MatchPageLeaver final : public OpenMatchPage
{
public:
    using SelectedId = std::function<std::optional<QString>()>;

    MatchPageLeaver(SelectedId selectedId, Router &router);

    std::optional<QString> selectedMatchId() const override;
    bool isShown() const override;
    void leaveRemovedMatch() override;

private:
    SelectedId m_selectedId;
    QPointer<Router> m_router;
};
