#pragma once

#include <QPixmap>
#include <QWidget>

#include <chrono>

class QGraphicsOpacityEffect;
class QVariantAnimation;

// One block that comes and goes with a cross-fade to nothing: it fades in where it appears, in
// place and answering the mouse at once, and fades out where it was before it gives up its
// place, with its old look as it was when told to go, painted from a picture of it over
// whatever lies behind while the block itself is laid out out of sight. Hidden, it takes no
// room. With the fades made instant (tests, screenshots) it simply shows or hides.
class BlockFade : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFade{300};

    // Takes content; shown: where the block starts (no fade).
    explicit BlockFade(QWidget *content, QWidget *parent = nullptr, bool shown = false);

    QWidget *content() const { return m_content; }
    void setShown(bool shown);
    // Where it is going, whether or not the fade has ended.
    bool isShown() const { return m_shown; }
    bool fading() const;
    qreal opacity() const { return m_opacity; }
    QVariantAnimation *animation() const { return m_animation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void finish();
    void dropArrivingFade();

    QWidget *m_content;
    bool m_shown;
    bool m_fading = false;
    qreal m_opacity;
    // The block's last look while it fades out.
    QPixmap m_leaving;
    QGraphicsOpacityEffect *m_arriving = nullptr;
    QVariantAnimation *m_animation;
};
