#pragma once

#include "models/enums.h"
#include "screens/browse/browse_context.h"

#include <QWidget>

#include <optional>

class GameImageCard;
class MatchDescription;
class MatchesByGameList;
class NearEndWatcher;
class PlainText;
class PlatformBadge;
class QScrollArea;
class QStackedWidget;

// The page of "/platform/:platform/:game": the game's picture, platform badge and description
// beside its public matches on that platform, in one scrolling view. It asks for the game row
// and the first page of matches when it opens, the next page at 90 % of the scroll, and
// empties the matches when it closes. Until the game row has come (for ever when it fails) a
// spinner stands in its place.
class GamePage : public QWidget
{
    Q_OBJECT

public:
    GamePage(PlatformId platform, QString gameId, BrowseContext context, QWidget *parent = nullptr);
    ~GamePage() override;

    bool showsGame() const;
    std::optional<GameData> game() const { return m_game; }
    MatchesByGameList *matchesList() const { return m_matches; }
    QScrollArea *scrollArea() const { return m_scroll; }
    void retranslate();

private:
    QCoro::Task<> loadGame();
    void showGame(const GameData &game);
    void loadMore();

    PlatformId m_platform;
    QString m_gameId;
    BrowseContext m_context;
    QScrollArea *m_scroll;
    QStackedWidget *m_pages;
    QWidget *m_spinnerPage;
    GameImageCard *m_picture;
    PlatformBadge *m_badge;
    MatchDescription *m_description;
    PlainText *m_heading;
    MatchesByGameList *m_matches;
    NearEndWatcher *m_nearEnd;
    std::optional<GameData> m_game;
};
