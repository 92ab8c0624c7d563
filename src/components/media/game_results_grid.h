#pragma once

#include "components/lists/keyed_list_model.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class GameImages;
class KeyedListView;
class NetworkImageCache;

// One cell of a game grid: a game's name and picture.
struct GameCell {
    QString key; // unique in the grid
    QString name;
    QString image; // the picture's URL as given, empty for none

    bool operator==(const GameCell &) const = default;
};

struct GameCellRows {
    static QString key(const GameCell &cell) { return cell.key; }
    static QString accessibleText(const GameCell &cell) { return cell.name; }
};
using GameCellModel = KeyedListModel<GameCell, GameCellRows>;

// Games in 3 columns, 16 px apart both ways, cells 1.8 times as wide as high, each a dark
// rounded box round the game's picture card. A click, or Enter on the current cell, picks it.
class GameResultsGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kColumns = 3;
    static constexpr int kGap = 16;
    static constexpr qreal kAspect = 1.8;

    explicit GameResultsGrid(std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    // Cells whose key is already shown are left out.
    void setGames(QList<GameCell> cells);
    const QList<GameCell> &games() const { return m_cells; }
    KeyedListView *view() const { return m_view; }

signals:
    // The key of the cell picked.
    void picked(const QString &key);

private:
    GameImages *m_images;
    GameCellModel *m_model;
    KeyedListView *m_view;
    QList<GameCell> m_cells;
};
