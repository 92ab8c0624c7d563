/*
 * Holds only the newest image and draws it at the next paint, so images that arrive faster than
 * repaints are replaced unseen.
 */
#include "modules/room_media/qt_video_view.h"

#include <QPainter>

QtVideoView::QtVideoView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("camera_video_view"));
}

void QtVideoView::setFrame(const QVideoFrame &frame)
{
    m_image = frame.toImage();
    update();
}

void QtVideoView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void QtVideoView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize fitted = m_image.size();
    fitted.scale(size(), Qt::KeepAspectRatio);
    // Centres the image: 1280x720 in an 800x600 widget is fitted to 800x450 and starts at y = 75.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_image);
}
