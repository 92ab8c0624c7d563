#pragma once

#include <QWidget>

#include <chrono>
#include <memory>

class FeedbackClock;
class QLabel;
class QToolButton;

enum class ToastKind { standard, success, error };

// One toast: a title on a filled card in its kind's colour, closed by its
// button or after its time. The time stands still while the pointer is over
// it. Lives on an OverlayHost, which places and stacks it.
class Toast : public QWidget
{
    Q_OBJECT

public:
    Toast(const QString &title, ToastKind kind, std::chrono::milliseconds duration,
          std::shared_ptr<FeedbackClock> clock, QWidget *parent = nullptr);
    ~Toast() override;

    QString title() const;
    ToastKind kind() const { return m_kind; }
    std::chrono::milliseconds duration() const { return m_duration; }

    // Closes it now; later calls do nothing.
    void dismiss();
    bool isDismissed() const { return m_dismissed; }

signals:
    void dismissed(Toast *toast);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void startCountdown();
    void pauseCountdown();

    ToastKind m_kind;
    std::chrono::milliseconds m_duration;
    std::chrono::milliseconds m_remaining;
    std::chrono::milliseconds m_startedAt{0};
    std::shared_ptr<FeedbackClock> m_clock;
    int m_timer = 0;
    bool m_dismissed = false;
    QLabel *m_title;
    QToolButton *m_close;
};
