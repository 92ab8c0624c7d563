#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// Shows one body at a time and swaps it in 400 ms: the new body fades in while it slides from
// 2 % of its width on the right into place, the old one fades out under it. Both fades are
// painted from snapshots on a cover that goes when the swap ends.
class StepSwap : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSwap{400};

    explicit StepSwap(QWidget *parent = nullptr);

    // Shows body (which this takes) instead of the current one, which is deleted.
    void showBody(QWidget *body);
    QWidget *current() const { return m_current; }
    bool swapping() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Cover;
    QWidget *m_current = nullptr;
    Cover *m_cover;
    QVariantAnimation *m_animation;
};
