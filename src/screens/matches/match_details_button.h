#pragma once

#include "components/buttons/icon_button.h"
#include "database/tables/game_table.h"
#include "database/tables/match_table.h"
#include "screens/matches/match_details_dialog.h"
#include "screens/matches/match_details_parts.h"

#include <QPointer>

// The header's way into the match's details: an edit icon for the owner, an info icon for
// everyone else, and nothing at all once the match is cancelled or finished. A press opens
// the details dialog over the window.
class MatchDetailsButton : public IconButton
{
    Q_OBJECT

public:
    explicit MatchDetailsButton(MatchDetailsParts parts, QWidget *parent = nullptr);
    // An open dialog goes with the page (a removed player's page leaves with it open).
    ~MatchDetailsButton() override;

    void setRows(const MatchData &match, const GameData &game);
    bool isOwner() const;
    // Hidden for a cancelled or finished match.
    static bool offered(MatchStatus status);

    // Opens the dialog (the one open already when there is one).
    MatchDetailsDialog *openDialog();
    MatchDetailsDialog *dialog() const { return m_dialog; }

    void retranslate();

private:
    MatchDetailsParts m_parts;
    MatchData m_match;
    GameData m_game;
    QPointer<MatchDetailsDialog> m_dialog;
};
