/*
 * Keeps the selection as a square in image pixels and converts to widget coordinates only for
 * painting and hit tests. Mouse and keyboard input end in setSelection, which forces the square
 * into the picture, repaints and signals a change. scale and imageRect derive the mapping from the
 * current widget size, so a resize moves nothing in the selection. The press handler records the
 * starting state from which the move handler works until the release. croppedImage then rounds the
 * selection to whole pixels.
 */
#include "screens/settings/square_crop_area.h"

#include "components/style/app_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal margin = 12;
constexpr qreal handleSize = 14; // logical pixels, grab area of a corner

} // namespace

SquareCropArea::SquareCropArea(const QImage &image, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
{
    setObjectName(QStringLiteral("crop_area"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Crop area"));
    // Starts with the largest square, centred: a 400 x 300 picture gives a side of 300 at (50, 0).
    const qreal side = std::min(m_image.width(), m_image.height());
    m_selection = QRectF((m_image.width() - side) / 2.0, (m_image.height() - side) / 2.0, side, side);
}

// Takes the shorter side of the rectangle from its top left corner, so 100 x 60 becomes 60 x 60
// before clamping. The signal is sent only when the clamped result differs, so pushing against an
// edge stays silent.
void SquareCropArea::setSelection(const QRectF &selection)
{
    const qreal side = std::min(selection.width(), selection.height());
    const QRectF next = clamped(QRectF(selection.topLeft(), QSizeF(side, side)));
    if (next == m_selection)
        return;
    m_selection = next;
    update();
    emit selectionChanged();
}

QImage SquareCropArea::croppedImage() const
{
    if (m_image.isNull())
        return {};
    // Whole pixels, and the same count both ways.
    const int side = std::max(1, int(std::floor(m_selection.width())));
    // The limit is taken from the rounded-down side, because copy would fill pixels outside the
    // picture with blanks. In a picture 400 wide, a selection at 100.6 with side 299.4 gives side
    // 299 and x 101, ending exactly at 400.
    const int x = std::clamp(int(std::lround(m_selection.x())), 0, m_image.width() - side);
    const int y = std::clamp(int(std::lround(m_selection.y())), 0, m_image.height() - side);
    return m_image.copy(x, y, side, side);
}

// Widget pixels per image pixel, the smaller of the two fits so the whole picture shows. A 1000 x
// 1000 picture in a 520 x 420 widget has 496 x 396 inside the margins, giving 0.396. The lower
// bound keeps the division in toImage away from zero when the widget is smaller than its margins.
qreal SquareCropArea::scale() const
{
    if (m_image.isNull())
        return 1;
    const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    return std::max(0.0001, std::min(area.width() / m_image.width(), area.height() / m_image.height()));
}

QRectF SquareCropArea::imageRect() const
{
    const qreal s = scale();
    const QSizeF size(m_image.width() * s, m_image.height() * s);
    return QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
}

QRectF SquareCropArea::toWidget(const QRectF &imageRect_) const
{
    const qreal s = scale();
    const QPointF origin = imageRect().topLeft();
    return QRectF(origin + imageRect_.topLeft() * s, imageRect_.size() * s);
}

QPointF SquareCropArea::toImage(const QPointF &widgetPoint) const
{
    return (widgetPoint - imageRect().topLeft()) / scale();
}

// A twentieth of the picture's shorter side, but at least 8 and never more than that side: 1000
// gives 50, 100 gives 8, and 5 gives 5.
qreal SquareCropArea::minimumSide() const
{
    const qreal full = std::min(m_image.width(), m_image.height());
    return std::min(full, std::max<qreal>(8, full / 20));
}

// The side is settled first because the range for the position depends on it. A square that sticks
// out is pushed back in rather than cut: in a 400 x 300 picture a side of 300 leaves left between
// 0 and 100.
QRectF SquareCropArea::clamped(QRectF selection) const
{
    const qreal full = std::min(m_image.width(), m_image.height());
    const qreal side = std::clamp(selection.width(), minimumSide(), full);
    selection.setSize(QSizeF(side, side));
    selection.moveLeft(std::clamp(selection.left(), 0.0, m_image.width() - side));
    selection.moveTop(std::clamp(selection.top(), 0.0, m_image.height() - side));
    return selection;
}

// Rebuilds the scaled copy only when the drawn size or the screen's pixel ratio changes, so
// dragging the square does not rescale the picture on each repaint. The stored ratio starts at 0,
// which forces the first build.
const QPixmap &SquareCropArea::displayPixmap()
{
    const QSize logical = imageRect().size().toSize();
    const qreal ratio = devicePixelRatioF();
    if (m_displayFor != logical || m_displayRatio != ratio) {
        // Scaled once per size to the screen's own pixels, so it stays sharp on HiDPI.
        QPixmap pixmap
            = QPixmap::fromImage(m_image.scaled(logical * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        m_display = pixmap;
        m_displayFor = logical;
        m_displayRatio = ratio;
    }
    return m_display;
}

void SquareCropArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = imageRect();
    if (!m_image.isNull())
        painter.drawPixmap(picture.topLeft(), displayPixmap());
    const QRectF square = toWidget(m_selection);
    QPainterPath shade;
    shade.addRect(picture);
    shade.addRect(square);
    // The square lies inside the picture and so is covered twice, which the odd-even rule leaves
    // unfilled: only the surroundings are darkened.
    shade.setFillRule(Qt::OddEvenFill);
    painter.fillPath(shade, style::withOpacity(style::colour::black, 0.6));
    painter.setPen(QPen(hasFocus() ? QColor(style::colour::blue) : QColor(style::colour::white), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    // Thirds, as a guide for the framing.
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.35), 1));
    for (int i = 1; i < 3; ++i) {
        const qreal x = square.left() + square.width() * i / 3.0;
        const qreal y = square.top() + square.height() * i / 3.0;
        painter.drawLine(QPointF(x, square.top()), QPointF(x, square.bottom()));
        painter.drawLine(QPointF(square.left(), y), QPointF(square.right(), y));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(style::colour::white));
    const qreal h = handleSize / 2;
    for (const QPointF corner : {square.topLeft(), square.topRight(), square.bottomRight(), square.bottomLeft()})
        painter.drawRect(QRectF(corner - QPointF(h / 2, h / 2), QSizeF(h, h)));
}

// The grab box reaches 14 pixels to either side of a corner, far more than the 7-pixel handle
// drawn there. Where boxes overlap on a small square, the lowest index wins.
int SquareCropArea::cornerAt(const QPointF &point) const
{
    const QRectF square = toWidget(m_selection);
    const QPointF corners[] = {square.topLeft(), square.topRight(), square.bottomRight(), square.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(point.x() - corners[i].x()) <= handleSize && std::abs(point.y() - corners[i].y()) <= handleSize)
            return i;
    }
    return -1;
}

void SquareCropArea::updateCursor(const QPointF &point)
{
    const int corner = cornerAt(point);
    if (corner == 0 || corner == 2)
        setCursor(Qt::SizeFDiagCursor);
    else if (corner == 1 || corner == 3)
        setCursor(Qt::SizeBDiagCursor);
    else if (toWidget(m_selection).contains(point))
        setCursor(m_drag == Drag::move ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        unsetCursor();
}

void SquareCropArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPointF point = event->position();
    // Moves are computed from this point and the selection at the press, not from the previous
    // event, so a pointer that overshoots an edge and returns finds the square under it as before.
    m_dragStart = toImage(point);
    m_selectionAtStart = m_selection;
    const int corner = cornerAt(point);
    if (corner >= 0) {
        m_drag = Drag::resize;
        // In the index order of cornerAt: corner 0, top left, is anchored at the bottom right.
        const QPointF opposite[]
            = {m_selection.bottomRight(), m_selection.bottomLeft(), m_selection.topLeft(), m_selection.topRight()};
        m_anchor = opposite[corner];
    } else if (toWidget(m_selection).contains(point)) {
        m_drag = Drag::move;
    }
    updateCursor(point);
}

void SquareCropArea::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    const QPointF at = toImage(point);
    if (m_drag == Drag::move) {
        setSelection(m_selectionAtStart.translated(at - m_dragStart));
    } else if (m_drag == Drag::resize) {
        // A square from the fixed corner towards the pointer, within the picture.
        const qreal dx = at.x() - m_anchor.x();
        const qreal dy = at.y() - m_anchor.y();
        const qreal roomX = dx >= 0 ? m_image.width() - m_anchor.x() : m_anchor.x();
        const qreal roomY = dy >= 0 ? m_image.height() - m_anchor.y() : m_anchor.y();
        // The longer distance sets the side. With the anchor at (50, 300) in a 400 x 300 picture
        // and the pointer at (200, 100), dx is 150 and dy is -200, so the side is 200 and the
        // square's top left is (50, 100).
        const qreal side = std::clamp(std::max(std::abs(dx), std::abs(dy)), minimumSide(), std::min(roomX, roomY));
        const qreal left = dx >= 0 ? m_anchor.x() : m_anchor.x() - side;
        const qreal top = dy >= 0 ? m_anchor.y() : m_anchor.y() - side;
        setSelection(QRectF(left, top, side, side));
    }
    updateCursor(point);
}

void SquareCropArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag = Drag::none;
    updateCursor(event->position());
}

void SquareCropArea::moveBy(qreal dx, qreal dy)
{
    setSelection(m_selection.translated(dx, dy));
}

void SquareCropArea::resizeBy(qreal delta)
{
    const QPointF centre = m_selection.center();
    const qreal full = std::min(m_image.width(), m_image.height());
    // Limited before the corner is worked out from the centre; otherwise growing a square already
    // at full size would shift it up and left.
    const qreal side = std::clamp(m_selection.width() + delta, minimumSide(), full);
    setSelection(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side));
}

void SquareCropArea::keyPressEvent(QKeyEvent *event)
{
    const qreal full = std::min(m_image.width(), m_image.height());
    // One hundredth of the shorter side, at least one pixel: 1000 gives steps of 10, or 100 with
    // Shift.
    const qreal step = std::max<qreal>(1, full / 100) * ((event->modifiers() & Qt::ShiftModifier) ? 10 : 1);
    switch (event->key()) {
    case Qt::Key_Left: moveBy(-step, 0); return;
    case Qt::Key_Right: moveBy(step, 0); return;
    case Qt::Key_Up: moveBy(0, -step); return;
    case Qt::Key_Down: moveBy(0, step); return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: resizeBy(2 * step); return;
    case Qt::Key_Minus: resizeBy(-2 * step); return;
    // The base class leaves the key unhandled, so Enter and Escape travel on to the dialog.
    default: QWidget::keyPressEvent(event);
    }
}

void SquareCropArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

QSize SquareCropArea::sizeHint() const
{
    return {520, 420};
}

QSize SquareCropArea::minimumSizeHint() const
{
    return {240, 200};
}
