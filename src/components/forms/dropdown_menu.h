#pragma once

#include "components/forms/dropdown_item.h"

#include <QList>
#include <QWidget>

#include <optional>

// The pop-up list of a drop-down: one row per item, the highlighted row
// follows the pointer and the arrow keys; Enter, Space or a click chooses,
// Escape or a click elsewhere closes without a choice.
class DropdownMenu : public QWidget
{
    Q_OBJECT

public:
    explicit DropdownMenu(QWidget *owner);

    // How the panel looks; the default is the form fields' drop-down.
    struct Look {
        QColor background;
        QColor border;
        int textSize = 0; // 0: the fields' size
        int iconSize = 0; // 0: the fields' icon size
        int iconGap = 0; // 0: the usual space after an icon
    };

    void setItems(const QList<DropdownItem> &items);
    void setLook(const Look &look);
    // Opens under (or, without room, over) the owner's box, as wide as it.
    void open(const QRect &globalBox, int highlighted);
    // Opens gap pixels above the box (under it without room above), width wide, its left
    // edge on the box's.
    void openAbove(const QRect &globalBox, int gap, int width, int highlighted);
    const QList<DropdownItem> &items() const { return m_items; }
    int highlighted() const { return m_highlighted; }
    int rowAt(const QPoint &position) const;
    QRect rowRect(int row) const;
    // Closes with that row chosen (a click, Enter, a screen reader's press).
    void choose(int row);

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

    void showAt(const QRect &geometry, int highlighted);

    QList<DropdownItem> m_items;
    std::optional<Look> m_look;
    int m_highlighted = -1;
};
