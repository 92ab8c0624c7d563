#pragma once

#include <QWidget>

class QVariantAnimation;
class SideBar;

// The box the side bar lives in, at the window's left edge above the content:
// 80 px wide, 250 px while the pointer is over it, its width animated over
// 200 ms (ease-in-out); on the application background and, while hovered,
// casting a shadow to the right over the content, which does not move.
class SideBarFrame : public QWidget
{
    Q_OBJECT

public:
    explicit SideBarFrame(SideBar *bar, QWidget *parent = nullptr);

    SideBar *bar() const { return m_bar; }
    bool hovered() const { return m_hovered; }
    int targetWidth() const;
    bool animating() const;
    // Jumps to the end of a running width change.
    void finishAnimation();
    // Places the frame at the parent's left edge, full height.
    void fitToParent();

    // With instant on, every width change lands at once: for screenshots and
    // tests, which should not wait for timers.
    static void setInstant(bool instant);
    static bool instant();

signals:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool hovered);
    void setBoxWidth(int width);

    SideBar *m_bar;
    QWidget *m_shadow;
    QVariantAnimation *m_animation;
    bool m_hovered = false;
};
