#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <future>

class QVariantAnimation;

// The welcome page's logo: the vector mark over a blurred glow of itself,
// turning once a minute, for ever. It pauses while hidden and goes on from
// the same angle when shown again.
class RotatingLogo : public QWidget
{
    Q_OBJECT

public:
    explicit RotatingLogo(QWidget *parent = nullptr);
    ~RotatingLogo() override;

    // Radians, 0 to 2 pi.
    qreal angle() const { return m_angle; }
    bool turning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensurePixmaps(qreal ratio);

    QVariantAnimation *m_turn;
    qreal m_angle = 0;
    qreal m_pixmapRatio = 0;
    QPixmap m_logo;
    QPixmap m_glow;
    // The glow being made on a worker, and the ratio it is made at.
    std::future<QImage> m_glowWork;
    qreal m_glowWorkRatio = 0;
};
