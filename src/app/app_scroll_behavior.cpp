/*
 * An event filter on the application object sees the Show event of each scroll area and decides
 * once, the first time, whether a left-button drag scrolls it. The decision is stored as a
 * property on the area's viewport, where dragScrolls() later reads it. install() has to run after
 * the application object exists.
 */
#include "app/app_scroll_behavior.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace {

// Three states: true when the viewport was grabbed, false when the area keeps its own drag, and
// missing until the area is first shown.
constexpr auto grabbedProperty = "tervalinDragScroll";

bool keepsTheDrag(const QAbstractScrollArea *area)
{
    if (qobject_cast<const QTextEdit *>(area) || qobject_cast<const QPlainTextEdit *>(area))
        return true;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(area))
        return view->dragEnabled();
    return false;
}

} // namespace

AppScrollBehavior::AppScrollBehavior(QObject *parent)
    : QObject(parent)
{
}

void AppScrollBehavior::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    // A second filter is not added: the first is a direct child of the application, which also
    // owns it.
    if (!app || app->findChild<AppScrollBehavior *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new AppScrollBehavior(app));
}

bool AppScrollBehavior::dragScrolls(const QObject *area)
{
    const auto *scrollArea = qobject_cast<const QAbstractScrollArea *>(area);
    return scrollArea && scrollArea->viewport() && scrollArea->viewport()->property(grabbedProperty).toBool();
}

bool AppScrollBehavior::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *area = qobject_cast<QAbstractScrollArea *>(watched);
        // isValid() rather than toBool(), so an area decided as false is not examined again when
        // it is hidden and shown.
        if (area && area->viewport() && !area->viewport()->property(grabbedProperty).isValid()) {
            const bool grab = !keepsTheDrag(area);
            area->viewport()->setProperty(grabbedProperty, grab);
            if (grab) {
                QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
                QScroller *scroller = QScroller::scroller(area->viewport());
                // This is a copy: the changes below take effect only through
                // setScrollerProperties().
                QScrollerProperties properties = scroller->scrollerProperties();
                // Clicks on what the area holds must not wait, and a desktop list does not bounce.
                properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
                const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
                properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
                properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
                scroller->setScrollerProperties(properties);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
