#pragma once

#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_list_view.h"
#include "models/match.h"

#include <QDateTime>

#include <functional>

class MatchTileDelegate;

// What a tile shows of a match.
struct MatchTile {
    QString id;
    QString title;
    QString description;
    QDateTime date;

    static MatchTile of(const Match &match) { return {match.id, match.title, match.description, match.date}; }
    bool operator==(const MatchTile &) const = default;
};

struct MatchTileRows {
    static QString key(const MatchTile &tile) { return tile.id; }
    static QString accessibleText(const MatchTile &tile);
};
using MatchTileModel = KeyedListModel<MatchTile, MatchTileRows>;

// A game's matches on one platform as tiles over the list spine, one under the other. It does
// not scroll by itself: it is as high as its tiles and grows with the page that holds it. A
// click, or Enter on the current tile, opens the match (rowActivated with its id).
class MatchTileList : public KeyedListView
{
    Q_OBJECT

public:
    static constexpr int kTallTile = 87; // with a description
    static constexpr int kShortTile = 69;
    static constexpr int kGap = 12;

    explicit MatchTileList(int platform, QWidget *parent = nullptr);

    void setMatches(const QList<Match> &matches);
    const MatchTileModel &model() const { return *m_model; }
    // What a tile's time line says: the date and time of a match still to come, else "In
    // progress" (whatever its status), as of now.
    static QString timeText(const QDateTime &date, const QDateTime &now);
    // The clock the tiles read (tests set one).
    void setClock(std::function<QDateTime()> now);
    void relayOut();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int contentHeight() const;

    MatchTileModel *m_model;
    MatchTileDelegate *m_delegate;
};
