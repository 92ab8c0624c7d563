#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

// The picture with a square over it that the user drags and resizes: drag
// inside the square to move it, drag a corner to resize it; with the keyboard,
// the arrows move it (Shift: ten times as far) and + and - resize it about its
// centre. The square is kept in the picture's own pixels, so the cut does not
// depend on the screen's scale.
class SquareCropArea : public QWidget
{
    Q_OBJECT

public:
    explicit SquareCropArea(const QImage &image, QWidget *parent = nullptr);

    // In the picture's pixels.
    QRectF selection() const { return m_selection; }
    void setSelection(const QRectF &selection);
    // The picture's pixels under the square, as a square image.
    QImage croppedImage() const;
    // Where the picture is drawn, in widget coordinates.
    QRectF imageRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Drag { none, move, resize };

    QRectF toWidget(const QRectF &imageRect) const;
    QPointF toImage(const QPointF &widgetPoint) const;
    qreal scale() const;
    qreal minimumSide() const;
    // The corner under the point (0 top left, clockwise), or -1.
    int cornerAt(const QPointF &widgetPoint) const;
    void moveBy(qreal dx, qreal dy);
    void resizeBy(qreal delta);
    QRectF clamped(QRectF selection) const;
    const QPixmap &displayPixmap();
    void updateCursor(const QPointF &widgetPoint);

    QImage m_image;
    QRectF m_selection;
    QPixmap m_display;
    QSize m_displayFor;
    qreal m_displayRatio = 0;
    Drag m_drag = Drag::none;
    QPointF m_dragStart; // in image pixels
    QRectF m_selectionAtStart;
    QPointF m_anchor; // the corner opposite the one dragged, in image pixels
};
