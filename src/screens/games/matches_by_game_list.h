#pragma once

#include "blocs/games/matches_by_game_bloc.h"

#include <QWidget>

#include <memory>

class MatchTileList;
class PlainText;
class QStackedWidget;

// The game's matches as the holder has them: a spinner until the first page, "No matches
// found" or "Error loading matches" when none came, else the tiles (also after a failed page).
class MatchesByGameList : public QWidget
{
    Q_OBJECT

public:
    enum class Shows { spinner, empty, failure, tiles };

    MatchesByGameList(int platform, std::shared_ptr<MatchesByGameBloc> bloc, QWidget *parent = nullptr);

    Shows shows() const { return m_shows; }
    MatchTileList *tiles() const { return m_tiles; }
    QString message() const;
    void apply(const MatchesByGameState &state);
    void retranslate();

private:
    std::shared_ptr<MatchesByGameBloc> m_bloc;
    QStackedWidget *m_pages;
    QWidget *m_spinner;
    PlainText *m_message;
    MatchTileList *m_tiles;
    Shows m_shows = Shows::spinner;
};
