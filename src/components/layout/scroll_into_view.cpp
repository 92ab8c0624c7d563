/*
 * Scrolls the nearest enclosing scroll area vertically until a widget and a margin around it are
 * in view. The target is computed first, any earlier run on that area is then ended, and the move
 * is made at once or through an animation that drives the scroll bar. The animation is returned
 * only when one was started.
 */
#include "components/layout/scroll_into_view.h"

#include "components/animation/entry_fade.h"
#include "components/style/app_style.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int kMargin = 16;
constexpr auto kAnimationName = "scrollIntoView";

// The isAncestorOf test skips an area that holds the child outside its scrolled content. A null
// child gives null.
QScrollArea *areaOf(QWidget *child)
{
    for (QWidget *up = child ? child->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(child))
            return area;
    return nullptr;
}

} // namespace

QVariantAnimation *scrollIntoView(QWidget *child, std::chrono::milliseconds duration)
{
    QScrollArea *area = areaOf(child);
    if (!area)
        return nullptr;
    QScrollBar *bar = area->verticalScrollBar();
    // Measured in the content's coordinates, which are also those of the scroll bar's value.
    const int top = child->mapTo(area->widget(), QPoint(0, 0)).y();
    const int bottom = top + child->height();
    const int view = area->viewport()->height();
    const int from = bar->value();
    int to = from;
    // A child too tall for the view is aligned by its top. Otherwise the move is the smallest that
    // works: with a view of 300 at 0, a child from 400 to 450 gives 450 + 16 - 300 = 166.
    if (child->height() + 2 * kMargin > view || top - kMargin < from)
        to = top - kMargin;
    else if (bottom + kMargin > from + view)
        to = bottom + kMargin - view;
    to = std::clamp(to, bar->minimum(), bar->maximum());
    // Ended even if no move is needed, or the earlier run would carry the child out of view again.
    if (auto *running = area->findChild<QVariantAnimation *>(QLatin1String(kAnimationName), Qt::FindDirectChildrenOnly))
        delete running;
    if (to == from)
        return nullptr;
    if (EntryFade::instant() || !area->isVisible() || duration.count() <= 0) {
        bar->setValue(to);
        return nullptr;
    }
    auto *animation = new QVariantAnimation(area);
    animation->setObjectName(QLatin1String(kAnimationName));
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(style::easeInOut());
    // Guards against the bar being deleted while the animation still runs.
    QPointer<QScrollBar> target(bar);
    QObject::connect(animation, &QVariantAnimation::valueChanged, area, [target](const QVariant &value) {
        if (target)
            target->setValue(value.toInt());
    });
    // The animation deletes itself when it stops, so a caller must not keep the bare pointer
    // beyond that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}
