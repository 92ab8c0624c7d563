/*
 * Wraps a tile in a fixed-size rounded box: it takes the tile over as its child, lays it one pixel
 * inside its own edge and masks it to the inner corners. The border and the dark fill are painted
 * by the box itself, and the pixel left free around the tile keeps that border in view.
 */
#include "screens/room/participant_thumbnail.h"

#include "components/style/app_style.h"
#include "screens/room/participant_tile.h"
#include "screens/room/room_style.h"

#include <QPainter>
#include <QPainterPath>

ParticipantThumbnail::ParticipantThumbnail(ParticipantTile *tile, QWidget *parent)
    : QWidget(parent)
    , m_tile(tile)
{
    setObjectName(QStringLiteral("participantThumbnail"));
    // QWidget::setParent hides the widget it moves, so the show() below is needed for the tile to
    // appear.
    m_tile->setParent(this);
    setFixedSize(roomstyle::size::thumbnailWidth, roomstyle::size::thumbnailHeight);
    m_tile->show();
}

void ParticipantThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    m_tile->setGeometry(inner);
    // The tile's video is a widget of its own: a mask clips it to the rounded box.
    QPainterPath rounded;
    // The tile sits one pixel inside the border, so its corner radius is one less and the two
    // curves run parallel.
    const qreal radius = roomstyle::size::thumbnailRadius - 1;
    rounded.addRoundedRect(QRectF(0, 0, inner.width(), inner.height()), radius, radius);
    m_tile->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void ParticipantThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path; moving the path in by half a pixel keeps the
    // whole stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = roomstyle::size::thumbnailRadius;
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.2), 1));
    painter.setBrush(style::withOpacity(style::colour::black, 0.54));
    painter.drawRoundedRect(box, radius, radius);
}
