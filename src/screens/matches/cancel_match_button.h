#pragma once

#include "database/tables/game_table.h"
#include "database/tables/match_table.h"
#include "screens/matches/match_details_parts.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class LinkButton;

// The owner's "Cancel match": asks first (the game's picture, "Are you sure you want to
// cancel the match?", No and Yes); Yes cancels on the backend, marks the match cancelled in
// the lists, says "Match cancelled" and leaves for the match list. A failure closes the
// question only, is logged and reported, and shows the server's reason in the error dialog.
class CancelMatchButton : public QWidget
{
    Q_OBJECT

public:
    // ask: the question; true for Yes. Empty: the dialog.
    using Ask = std::function<QCoro::Task<bool>(QWidget *context, const GameData &game)>;

    CancelMatchButton(MatchDetailsParts parts, MatchData match, GameData game, QWidget *parent = nullptr);

    void setRows(const MatchData &match, const GameData &game);
    void setAsk(Ask ask) { m_ask = std::move(ask); }
    LinkButton *button() const { return m_button; }

    // Asks, then cancels on Yes.
    QCoro::Task<> press();
    QCoro::Task<> cancelMatch();

    void retranslate();

signals:
    // The cancel went through: the details dialog closes.
    void cancelled();

private:
    MatchDetailsParts m_parts;
    MatchData m_match;
    GameData m_game;
    Ask m_ask;
    LinkButton *m_button;
    bool m_busy = false;
};
