#pragma once

#include "components/feedback/toast.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class FeedbackClock;
class ModalBarrier;
class QWidget;

// The layer above a window's content that holds its dialogs and toasts. It
// keeps every dialog as large as the window and stacks the toasts in the top
// right corner, newest first, moving them as the window is resized. Dialogs
// lie above the page, toasts above the dialogs.
class OverlayHost : public QObject
{
    Q_OBJECT

public:
    explicit OverlayHost(QWidget *window);
    ~OverlayHost() override;

    // The host of the context's window, made on first use.
    static OverlayHost &of(QWidget *context);

    QWidget *window() const { return m_window; }

    // The clock of new toasts; the system clock unless a test sets one.
    void setClock(std::shared_ptr<FeedbackClock> clock);
    std::shared_ptr<FeedbackClock> clock() const { return m_clock; }

    // Shows the barrier over the whole window and opens it.
    void openModal(ModalBarrier *barrier);
    // A new toast on top of the stack; beyond the most that fit, the oldest go.
    Toast *showToast(const QString &title, ToastKind kind, std::optional<std::chrono::milliseconds> duration = {});

    // Open dialogs, oldest first, and shown toasts, newest first.
    QList<ModalBarrier *> modals() const;
    QList<Toast *> toasts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void layoutToasts();
    void raiseAll();

    QPointer<QWidget> m_window;
    std::shared_ptr<FeedbackClock> m_clock;
    QList<QPointer<ModalBarrier>> m_modals;
    QList<QPointer<Toast>> m_toasts; // newest first
    bool m_raising = false;
};
