#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <future>

class QTimer;

// The welcome page's logo: the vector mark over a blurred glow of itself,
// turning once a minute, for ever. The mark and its glow are one frame, made
// once on a worker and turned at each paint; a step of the turn repaints the
// logo's rectangle alone, a few times a second (the turn is slow), and none
// while the window is hidden or covered. It pauses while hidden and goes on
// from the same angle when shown again.
class RotatingLogo : public QWidget
{
    Q_OBJECT

public:
    explicit RotatingLogo(QWidget *parent = nullptr);
    ~RotatingLogo() override;

    // Radians, 0 to 2 pi.
    qreal angle() const { return m_angle; }
    bool turning() const;
    // Between two steps of the turn.
    static std::chrono::milliseconds stepInterval();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensureFrame(qreal ratio);
    void step();
    qreal angleNow() const;

    QTimer *m_tick;
    QElapsedTimer m_clock;
    qreal m_angle = 0;
    qreal m_angleAtStart = 0;
    qreal m_frameRatio = 0;
    QPixmap m_frame;
    // The frame being made on a worker, and the ratio it is made at.
    std::future<QImage> m_frameWork;
    qreal m_frameWorkRatio = 0;
};
