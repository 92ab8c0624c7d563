#pragma once

#include "components/feedback/modal_barrier.h"

class QPushButton;

// A question with a cancel and a confirm button. Finishes with accepted
// (confirm), rejected (cancel) or dismissed (a click outside, Escape).
class ConfirmDialog : public ModalBarrier
{
    Q_OBJECT

public:
    ConfirmDialog(const QString &title, const QString &content, const QString &cancelText, const QString &confirmText,
                  QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};
