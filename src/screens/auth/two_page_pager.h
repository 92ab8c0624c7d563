#pragma once

#include <QWidget>

#include <chrono>

class QVariantAnimation;

// Two pages side by side, one shown at a time, moved with an ease-in-out
// slide. While swiping is allowed, a horizontal swipe (touchpad or a
// horizontal wheel) moves to the neighbouring page.
class TwoPagePager : public QWidget
{
    Q_OBJECT

public:
    TwoPagePager(QWidget *first, QWidget *second, QWidget *parent = nullptr);

    int currentPage() const { return m_page; }
    void animateToPage(int page, std::chrono::milliseconds duration);
    void setSwipeEnabled(bool enabled) { m_swipe = enabled; }
    bool swipeEnabled() const { return m_swipe; }
    // What a swipe does: moves to the page when swiping is allowed.
    void swipeTo(int page);

signals:
    // The shown page changed (at the start of its slide).
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void place();

    QWidget *m_pages[2];
    int m_page = 0;
    qreal m_offset = 0; // 0 first page, 1 second page
    bool m_swipe = false;
    int m_swipeAccumulated = 0;
    QVariantAnimation *m_slide;
};
