#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

// Paints the latest video frame scaled to fit without cropping, on what the parent paints.
class QtVideoView final : public QWidget
{
    Q_OBJECT

public:
    explicit QtVideoView(QWidget *parent = nullptr);

    void setFrame(const QVideoFrame &frame);
    void setImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
