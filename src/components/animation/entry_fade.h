#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QSequentialAnimationGroup;
class QVariantAnimation;

// The entry fade of a widget that paints itself: its opacity goes from 0 to 1
// over 300 ms with the ease-out curve, after a delay, starting the first time
// the widget is shown. The widget reads opacity() in its paintEvent; a fade is
// painted, never done with a graphics effect (slow on many widgets).
class EntryFade : public QObject
{
    Q_OBJECT

public:
    EntryFade(QWidget *target, std::chrono::milliseconds delay);

    qreal opacity() const { return m_opacity; }
    bool finished() const { return m_opacity >= 1.0; }
    // Jumps to the end (opacity 1).
    void finish();

    // With instant on, every fade created from then on starts finished: for
    // screenshots and tests, which should not wait for timers.
    static void setInstant(bool instant);
    static bool instant();

signals:
    void opacityChanged(qreal opacity);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void setOpacity(qreal opacity);

    QPointer<QWidget> m_target;
    std::chrono::milliseconds m_delay;
    qreal m_opacity = 0;
    bool m_started = false;
    QSequentialAnimationGroup *m_group = nullptr;
};

// Fades a whole container (with its children) in after the delay, through
// one opacity effect that is removed when the fade ends. Use it for a page,
// not for many small widgets.
void fadeInContainer(QWidget *container, std::chrono::milliseconds delay);
