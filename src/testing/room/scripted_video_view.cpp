/*
 * Paints seven colour bars above a dark strip with the label, centred in the widget as the largest
 * 16:9 area that fits.
 */
#include "testing/room/scripted_video_view.h"

#include <QPainter>

ScriptedVideoView::ScriptedVideoView(QString label, QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
{
    setObjectName(QStringLiteral("scripted_video_view"));
    // The margins around the picture are not painted here, so Qt must still fill the background.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ScriptedVideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QSize frame(16, 9);
    // A 400x400 widget gives a 400x225 frame, starting 87 pixels down.
    frame.scale(size(), Qt::KeepAspectRatio);
    const QRect area(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
    static const QRgb bars[] = {0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000, 0xffc000c0, 0xffc00000, 0xff0000c0};
    const int count = int(std::size(bars));
    for (int i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the remainder: 100 pixels give edges 0, 14, 28, 42,
        // 57, 71, 85, 100, without gaps.
        const int left = area.left() + area.width() * i / count;
        const int right = area.left() + area.width() * (i + 1) / count;
        painter.fillRect(QRect(left, area.top(), right - left, area.height() * 3 / 4), QColor::fromRgba(bars[i]));
    }
    const QRect strip(area.left(), area.top() + area.height() * 3 / 4, area.width(),
                      area.height() - area.height() * 3 / 4);
    painter.fillRect(strip, QColor(0x20, 0x20, 0x20));
    painter.setPen(Qt::white);
    painter.drawText(strip, Qt::AlignCenter, m_label);
}
