#pragma once

#include "screens/browse/browse_context.h"

#include <QWidget>

class MatchesFilterBar;
struct MatchesState;
class MatchesListBody;
class PlainText;
class RefreshTrigger;

// The page of "/matches": the title and the filter bar over the player's matches of the chosen
// type as cards. Near the end of the cards it asks for the next page; F5 (or the refresh
// button) starts the lists over, and so does a reset of the holder while the page is shown.
// A card opens its match.
class MatchesPage : public QWidget
{
    Q_OBJECT

public:
    explicit MatchesPage(BrowseContext context, QWidget *parent = nullptr);

    MatchesFilterBar *filterBar() const { return m_filter; }
    MatchesListBody *body() const { return m_body; }
    RefreshTrigger *refreshTrigger() const { return m_refresh; }
    void retranslate();

private:
    void onState();
    void showEndReached(const MatchesState &state);
    void loadMore();
    void later(std::function<void()> call);

    BrowseContext m_context;
    PlainText *m_title;
    PlainText *m_subtitle;
    MatchesFilterBar *m_filter;
    MatchesListBody *m_body;
    RefreshTrigger *m_refresh;
    bool m_hadLists = false;
};
