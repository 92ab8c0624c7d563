#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// An indeterminate progress ring: an arc that turns and breathes.
void paintSpinnerArc(QPainter &painter, const QRectF &rect, qreal phase, const QColor &colour, qreal strokeWidth);

// Turns a phase from 0 to 1 once a second, for as long as it runs. The
// owner repaints on phaseChanged.
class SpinnerClock : public QObject
{
    Q_OBJECT

public:
    explicit SpinnerClock(QObject *parent = nullptr);
    void setRunning(bool running);
    bool running() const;
    qreal phase() const { return m_phase; }

signals:
    void phaseChanged();

private:
    QVariantAnimation *m_animation;
    qreal m_phase = 0;
};

// The progress ring as a widget, centred in its rectangle; it runs while visible.
class Spinner : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr, int diameter = 36, qreal strokeWidth = 3.5);
    void setColour(const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SpinnerClock *m_clock;
    QColor m_colour;
    int m_diameter;
    qreal m_stroke;
};
