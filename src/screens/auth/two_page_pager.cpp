/*
 * Slides two child pages sideways by animating one number, m_offset, from which place() works out
 * both positions. animateToPage() sets the target page and then jumps or starts the slide;
 * wheelEvent() gets there through swipeTo(). The page out of view is hidden once a slide has
 * finished.
 */
#include "screens/auth/two_page_pager.h"

#include "components/animation/entry_fade.h"
#include "components/style/app_style.h"

#include <QVariantAnimation>
#include <QWheelEvent>

namespace {
// Horizontal wheel travel that counts as one swipe.
constexpr int kSwipeThreshold = 120;
} // namespace

TwoPagePager::TwoPagePager(QWidget *first, QWidget *second, QWidget *parent)
    : QWidget(parent)
    , m_pages{first, second}
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pager"));
    for (QWidget *page : m_pages)
        page->setParent(this);
    m_slide->setEasingCurve(style::easeInOut());
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toReal();
        place();
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // The page out of view takes no focus and no clicks.
        m_pages[1 - m_page]->setVisible(false);
    });
    m_pages[1]->setVisible(false);
}

void TwoPagePager::animateToPage(int page, std::chrono::milliseconds duration)
{
    // A swipe beyond either end is clamped: from page 1, a request for 2 becomes 1 and pageChanged
    // is not emitted.
    page = qBound(0, page, 1);
    const bool changed = page != m_page;
    m_page = page;
    m_pages[page]->setVisible(true);
    m_slide->stop();
    if (EntryFade::instant() || duration.count() <= 0) {
        m_offset = page;
        place();
        m_pages[1 - page]->setVisible(false);
    } else {
        m_pages[0]->setVisible(true);
        m_pages[1]->setVisible(true);
        // Starting at the current offset lets an interrupted slide turn round where it is, for
        // example from 0.4 back to 0.
        m_slide->setStartValue(m_offset);
        m_slide->setEndValue(qreal(page));
        m_slide->setDuration(int(duration.count()));
        m_slide->start();
    }
    if (changed)
        emit pageChanged(page);
}

void TwoPagePager::swipeTo(int page)
{
    if (m_swipe)
        animateToPage(page, style::duration::pageSlide);
}

void TwoPagePager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TwoPagePager::place()
{
    const int w = width();
    // At width 800 and offset 0.25, x is -200, so the pages start at -200 and 600.
    const int x = -int(m_offset * w);
    m_pages[0]->setGeometry(x, 0, w, height());
    m_pages[1]->setGeometry(x + w, 0, w, height());
}

void TwoPagePager::wheelEvent(QWheelEvent *event)
{
    const int dx = event->angleDelta().x();
    if (!m_swipe || dx == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // Small steps add up over events: three of -40 reach -120 and move to the second page.
    m_swipeAccumulated += dx;
    if (m_swipeAccumulated <= -kSwipeThreshold) {
        m_swipeAccumulated = 0;
        swipeTo(m_page + 1);
    } else if (m_swipeAccumulated >= kSwipeThreshold) {
        m_swipeAccumulated = 0;
        swipeTo(m_page - 1);
    }
    event->accept();
}
