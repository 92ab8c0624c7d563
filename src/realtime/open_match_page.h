#pragma once

#include <QString>

#include <optional>

// The match page on screen, as the socket listeners see it. The match state
// holder implements it and registers it in serviceLocator(); with none
// registered no match page is open.
class OpenMatchPage
{
public:
    virtual ~OpenMatchPage() = default;

    // Id of the match the open match page watches; none when no page watches one.
    virtual std::optional<QString> selectedMatchId() const = 0;
    // Whether that page is the shown page, not one under a page pushed over it.
    virtual bool isShown() const = 0;
    // The host removed the user from that match: tell the user and leave for the match list.
    virtual void leaveRemovedMatch() = 0;
};
// The registered page, or null.
OpenMatchPage *openMatchPage();
