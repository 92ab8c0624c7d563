#pragma once

#include <QWidget>

class PlainText;
class QVariantAnimation;

// The wizard's caption over three bars: bar i is lit (twice as wide, highlighted) while the
// step is i or later; a bar changes over 300 ms.
class WizardStepHeader : public QWidget
{
    Q_OBJECT

public:
    explicit WizardStepHeader(QWidget *parent = nullptr);

    void setStep(int step);
    int step() const { return m_step; }
    QString caption() const;
    // How lit bar i is now, 0 .. 1 (the animation's value).
    qreal barLevel(int bar) const;
    void retranslate();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlainText *m_caption;
    int m_step = 0;
    qreal m_levels[3] = {1, 0, 0};
    qreal m_from[3] = {1, 0, 0};
    QVariantAnimation *m_animation;
};
