#pragma once

#include "screens/browse/browse_context.h"

#include <QWidget>

class GameResultsGrid;
class QStackedWidget;

// The page of "/platforms/:id": the public game database's games of one platform, a spinner
// until they have come (also when the request fails), then one card per game.
class PlatformGamesPage : public QWidget
{
    Q_OBJECT

public:
    PlatformGamesPage(QString platform, BrowseContext context, QWidget *parent = nullptr);

    bool showsGames() const;
    GameResultsGrid *games() const { return m_games; }

private:
    QCoro::Task<> load();

    QString m_platform;
    BrowseContext m_context;
    QStackedWidget *m_pages;
    QWidget *m_spinner;
    GameResultsGrid *m_games;
};
