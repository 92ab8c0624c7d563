/*
 * Manages the barriers and toasts of one top-level window; of() finds the window's host or makes
 * it. An event filter on the window drives it: size changes run the layout again, and newly added
 * children bring on a fresh raise. Both lists hold QPointers, because barriers and toasts delete
 * themselves, and the finished and dismissed signals take their entries out. New overlays get
 * their geometry first, are then shown, and raiseAll() settles the stacking order last.
 */
#include "components/feedback/overlay_host.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/feedback/feedback_clock.h"
#include "components/feedback/feedback_style.h"
#include "components/feedback/modal_barrier.h"

#include <QEvent>
#include <QWidget>

OverlayHost::OverlayHost(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_clock(systemFeedbackClock())
{
    // of() looks the host up by this name, so changing it here alone would make a new host on each
    // call.
    setObjectName(QStringLiteral("overlayHost"));
    window->installEventFilter(this);
}

OverlayHost::~OverlayHost()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

OverlayHost &OverlayHost::of(QWidget *context)
{
    QWidget *window = context->window();
    if (auto *host = window->findChild<OverlayHost *>(QStringLiteral("overlayHost"), Qt::FindDirectChildrenOnly))
        return *host;
    return *new OverlayHost(window);
}

void OverlayHost::setClock(std::shared_ptr<FeedbackClock> clock)
{
    // Toasts already made keep the clock they were given; null brings back the system clock.
    m_clock = clock ? std::move(clock) : systemFeedbackClock();
}

void OverlayHost::openModal(ModalBarrier *barrier)
{
    barrier->setParent(m_window);
    barrier->setGeometry(m_window->rect());
    m_modals.append(barrier);
    connect(barrier, &ModalBarrier::finished, this, [this, barrier] { m_modals.removeAll(barrier); });
    barrier->open();
    raiseAll();
}

Toast *OverlayHost::showToast(const QString &title, ToastKind kind, std::optional<std::chrono::milliseconds> duration)
{
    auto *toast = new Toast(title, kind, duration.value_or(feedbackstyle::defaultToastDuration), m_clock, m_window);
    m_toasts.prepend(toast);
    connect(toast, &Toast::dismissed, this, [this](Toast *gone) {
        m_toasts.removeAll(gone);
        layoutToasts();
    });
    while (m_toasts.size() > feedbackstyle::maxVisibleToasts) {
        // Taken off the list before dismiss(), whose signal lays the toasts out again at once. The
        // loop also shrinks the list when the pointer is already null.
        const QPointer<Toast> oldest = m_toasts.takeLast();
        if (oldest)
            oldest->dismiss();
    }
    // Placed before it shows, so that it never appears under the pointer by mistake.
    layoutToasts();
    toast->show();
    raiseAll();
    announceAlert(toast);
    return toast;
}

QList<ModalBarrier *> OverlayHost::modals() const
{
    QList<ModalBarrier *> open;
    for (const QPointer<ModalBarrier> &barrier : m_modals) {
        // done() marks a barrier closed before finished removes it from the list, so between the
        // two it is filtered out here.
        if (barrier && !barrier->isClosing())
            open.append(barrier);
    }
    return open;
}

QList<Toast *> OverlayHost::toasts() const
{
    QList<Toast *> shown;
    for (const QPointer<Toast> &toast : m_toasts) {
        if (toast && !toast->isDismissed())
            shown.append(toast);
    }
    return shown;
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest: relayout(); break;
        // The raise is queued because ChildAdded can arrive while the child is still being
        // constructed. While raiseAll() runs, m_raising keeps it from queuing another round.
        case QEvent::ChildAdded:
            // A widget added to the window later would lie above the overlays.
            if (!m_raising)
                QMetaObject::invokeMethod(this, &OverlayHost::raiseAll, Qt::QueuedConnection);
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OverlayHost::relayout()
{
    if (!m_window)
        return;
    for (const QPointer<ModalBarrier> &barrier : m_modals) {
        if (barrier)
            barrier->setGeometry(m_window->rect());
    }
    layoutToasts();
}

void OverlayHost::layoutToasts()
{
    if (!m_window)
        return;
    const int margin = feedbackstyle::toastMargin;
    // Narrow windows shrink the toast, and the inner qMax keeps its width from going negative.
    const int width = qMin(feedbackstyle::toastWidth, qMax(0, m_window->width() - 2 * margin));
    int y = margin;
    for (Toast *toast : toasts()) {
        const int height = toast->hasHeightForWidth() ? toast->heightForWidth(width) : toast->sizeHint().height();
        toast->setGeometry(m_window->width() - margin - width, y, width, height);
        y += height + feedbackstyle::toastSpacing;
    }
}

void OverlayHost::raiseAll()
{
    m_raising = true;
    for (const QPointer<ModalBarrier> &barrier : m_modals) {
        if (barrier)
            barrier->raise();
    }
    // The list is newest first, so walking it backwards raises the newest last and leaves it on
    // top.
    const QList<Toast *> shown = toasts();
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        (*it)->raise();
    m_raising = false;
}
