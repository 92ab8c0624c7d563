#pragma once

#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_list_view.h"
#include "repositories/match_with_game.h"

#include <memory>

class GameImages;
class MatchCardDelegate;
class NetworkImageCache;

struct MatchCardRows {
    static QString key(const MatchWithGame &row) { return row.match.id; }
    static QString accessibleText(const MatchWithGame &row);
};
using MatchCardModel = KeyedListModel<MatchWithGame, MatchCardRows>;

// The player's matches as cards in rows of four, 16 px apart, over the list spine: a new list
// becomes row changes, so the scroll position and the current card hold. A click, or Enter on
// the current card, opens it (rowActivated with the match id).
class MatchCardWrap : public KeyedListView
{
    Q_OBJECT

public:
    static constexpr int kColumns = 4;
    static constexpr int kGap = 16;

    explicit MatchCardWrap(std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    void setMatches(const QList<MatchWithGame> &rows);
    const MatchCardModel &model() const { return *m_model; }
    // The cards laid out again (a change of language rewrites dates and chips).
    void relayOut();

private:
    GameImages *m_images;
    MatchCardModel *m_model;
    MatchCardDelegate *m_delegate;
};
