#pragma once

#include "components/forms/dropdown_item.h"

#include <QList>
#include <QWidget>

// The pop-up list of a drop-down: one row per item, the highlighted row
// follows the pointer and the arrow keys; Enter, Space or a click chooses,
// Escape or a click elsewhere closes without a choice.
class DropdownMenu : public QWidget
{
    Q_OBJECT

public:
    explicit DropdownMenu(QWidget *owner);

    void setItems(const QList<DropdownItem> &items);
    // Opens under (or, without room, over) the owner's box, as wide as it.
    void open(const QRect &globalBox, int highlighted);
    int highlighted() const { return m_highlighted; }
    int rowAt(const QPoint &position) const;
    QRect rowRect(int row) const;

    QSize sizeHint() const override;

signals:
    void chosen(int row);
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHighlighted(int row);

    QList<DropdownItem> m_items;
    int m_highlighted = -1;
};
