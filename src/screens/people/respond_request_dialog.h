#pragma once

#include "components/feedback/modal_barrier.h"

#include <QUrl>

#include <functional>
#include <memory>

class NetworkAvatar;
class NetworkImageCache;
class QLabel;
class QPushButton;

// A question about one person, with a round picture of them and two answers side by side:
// the request dialogs (accept or reject a request, cancel one sent). Finishes with rejected
// (the first answer), accepted (the second) or dismissed (a click outside, Escape).
class RespondRequestDialog : public ModalBarrier
{
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString message;
        QString detail; // under the message ("@username"); may be empty
        QString first; // reject, or dismiss
        QString second; // accept, or cancel the request
    };
    struct Look {
        QRgb first = 0;
        QRgb second = 0;
    };

    RespondRequestDialog(const Texts &texts, const Look &look, const QString &name, const QUrl &picture,
                         std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    QPushButton *firstButton() const { return m_first; }
    QPushButton *secondButton() const { return m_second; }
    QString message() const;

private:
    QLabel *m_message;
    QPushButton *m_first;
    QPushButton *m_second;
};
