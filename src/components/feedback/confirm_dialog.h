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

    // A picture above the title, centred (a round avatar); the dialog owns it.
    void setIcon(QWidget *icon);
    QWidget *icon() const { return m_icon; }

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    QWidget *m_icon = nullptr;
};
