#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>

// Which bubble a menu opens over: each kind has its own anchor and outline.
enum class MenuBubble { ownUser, receivedUser, ownMatch, otherMatch };

// Where the menu's top-left goes in the window for a right click at the window's y on a
// bubble whose left edge is x0 and width w (0: not laid out yet), kept inside the window.
QPoint messageMenuPosition(MenuBubble bubble, int x0, int w, int y, QSize window);

// The bubble's menu: one "Copy" entry on a panel, a pop-up that any click outside or Escape
// closes.
class MessageContextMenu final : public QWidget
{
    Q_OBJECT

public:
    MessageContextMenu(MenuBubble bubble, QWidget *window);

    // Shows the menu at a position of the window.
    void popUpAt(QPoint windowPosition);

signals:
    void copyChosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MenuBubble m_bubble;
    QString m_label;
};
