#pragma once

#include "components/feedback/modal_barrier.h"

class QLabel;

// The error and success dialogs: an icon over the message, on a dark rounded
// card with a coloured border. No buttons: a click outside or Escape closes it.
class AlertDialog : public ModalBarrier
{
    Q_OBJECT

public:
    enum class Kind { error, success };

    AlertDialog(Kind kind, const QString &message, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString message() const;

private:
    Kind m_kind;
    QLabel *m_message;
};
