#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QVariantAnimation;

// The image pick area of a form: a rounded box that invites a click with a
// cloud icon, or shows the chosen picture (scaled down to fit, never cropped)
// with a "click to change" layer while hovered. A click asks the caller to
// open its file picker (tapped).
class ImageDropZone : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ImageDropZone(QWidget *parent = nullptr);

    void setImagePath(const QString &path);
    QString imagePath() const { return m_imagePath; }
    bool hovered() const { return m_hovered; }
    void setTexts(const QString &selectFile, const QString &clickToChange);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void animateHover(bool hovered);
    void paintPlaceholder(QPainter &painter, const QRectF &box);
    void paintImage(QPainter &painter, const QRectF &box);
    QPixmap scaledImage(const QSize &area);

    QString m_imagePath;
    QImage m_image;
    QPixmap m_scaled;
    QSize m_scaledFor;
    qreal m_scaledRatio = 0;
    QString m_selectFile;
    QString m_clickToChange;
    bool m_hovered = false;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
};
