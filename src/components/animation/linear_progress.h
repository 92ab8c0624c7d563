#pragma once

#include <QWidget>

class SpinnerClock;

// An indeterminate progress bar, a few pixels high: a segment that runs across it while it is
// shown.
class LinearProgress : public QWidget
{
    Q_OBJECT

public:
    explicit LinearProgress(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SpinnerClock *m_clock;
};
