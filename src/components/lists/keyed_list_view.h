#pragma once

#include "components/lists/row_layout.h"

#include <QListView>
#include <QPersistentModelIndex>

#include <vector>

class NearEndWatcher;
class RowDelegate;

// How a grid's cells are cut from the width: a fixed number of columns, or as many columns as
// fit cells at most `maxCellWidth` wide; `spacing` (even) between cells, half of it around them.
struct GridCells {
    int columns = 0;
    int maxCellWidth = 0;
    int spacing = 0;
};

// The list view every screen's long list is: rows painted by a RowDelegate from a keyed model,
// scrolled by the pixel, laid out in batches, kept in place while rows arrive above or below,
// reachable by keyboard (arrows move, Enter or Return activates, Tab walks the current row's
// buttons before it leaves the list) and named to screen readers by the model's accessible
// text, each row's buttons its children. It says when its scroll position arrives near the end.
class KeyedListView : public QListView
{
    Q_OBJECT

public:
    explicit KeyedListView(QWidget *parent = nullptr);
    ~KeyedListView() override;

    void setModel(QAbstractItemModel *model) override;
    // The delegate that paints the rows; its hit areas are reported by hitAreaClicked.
    void setRowDelegate(RowDelegate *delegate);
    // Newest at the bottom (a chat): the end that loads more is the top, and a view scrolled to
    // the bottom stays there as rows arrive.
    void setReversed(bool reversed);
    bool isReversed() const { return m_reversed; }
    // Cells in rows that wrap (match cards, friend cells) instead of one row per line.
    void setGrid(const GridCells &cells);
    // The width a row is laid out at: the viewport's less the spacing, or a grid cell's.
    int rowWidth() const;
    QString currentKey() const;
    // The holder's "nothing older/further to load": a list resting at its end asks again until
    // this is said (see NearEndWatcher). Connect it to the holder's end flag. A list handed
    // one pages: rows that all fit are resting at its end, so a short page asks for the next.
    void setEndReached(bool reached);
    NearEndWatcher *nearEndWatcher() const { return m_nearEnd; }

    // The named hit areas of a row (its buttons), in the row's order: the stops Tab makes
    // inside the current row before it leaves the list.
    std::vector<HitArea> rowButtons(const QModelIndex &index) const;
    // Which of the current row's buttons has the keyboard, or -1 for the row itself.
    int focusedButton() const { return m_focusedButton; }
    // What Enter does on a row, and on one of its buttons (also a screen reader's press).
    void activateRow(const QModelIndex &index);
    void pressRowButton(const QModelIndex &index, int button);

signals:
    // Enter or Return on the current row, or a click on a row outside its hit areas.
    void rowActivated(const QString &key);
    void hitAreaClicked(const QString &key, int area, const QString &value);
    // Once per arrival near the end, and again while resting there (see NearEndWatcher).
    void nearEnd();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    struct Anchor {
        QPersistentModelIndex index;
        int top = 0; // in the viewport
    };
    void keepRowsInPlace();
    void putRowsBack();
    void layOutNow();
    void updateContentCount();
    // The hit area under a point of the viewport, with its row.
    struct Hit {
        QModelIndex index;
        int area = 0;
        QString value;
        bool found = false;
    };
    Hit hitAt(QPoint point) const;
    void focusButton(int button);

    RowDelegate *m_delegate = nullptr;
    NearEndWatcher *m_nearEnd = nullptr;
    bool m_reversed = false;
    bool m_grid = false;
    GridCells m_cells;
    std::vector<Anchor> m_anchors;
    bool m_stickToEnd = false;
    bool m_atEnd = true;
    bool m_pages = false;
    QPersistentModelIndex m_pressed;
    int m_focusedButton = -1;
    QMetaObject::Connection m_aboutToReplace;
    QMetaObject::Connection m_replaced;
};
