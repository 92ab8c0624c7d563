#pragma once

#include "screens/new_match/new_match_context.h"

#include <QWidget>

class GameSearchStep;

// The page of "/search-game": the shared game search for a platform; the game picked opens the
// new-match form for it.
class SearchGamePage : public QWidget
{
    Q_OBJECT

public:
    SearchGamePage(NewMatchContext context, int platform, QWidget *parent = nullptr);

    GameSearchStep *search() const { return m_search; }

private:
    NewMatchContext m_context;
    int m_platform;
    GameSearchStep *m_search;
};
