/*
 * A button that shows either a prompt to choose an image or the chosen image. setImagePath picks
 * between them by whether a path is set, and paintEvent follows that choice. Hover is kept twice:
 * m_hover glides between 0 and 1 and tints the prompt, while m_hovered flips at once and shows the
 * overlay on an image. A scaled copy of the image is reused between paints until the image, the
 * size or the pixel ratio changes.
 */
#include "components/media/image_drop_zone.h"

#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

const QString kFormats = QStringLiteral("PNG, JPG, GIF");

} // namespace

ImageDropZone::ImageDropZone(QWidget *parent)
    : QAbstractButton(parent)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("image_drop_zone"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The fixed vertical policy holds the height at the size hint's, while the width takes
    // whatever the layout offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hoverAnimation->setDuration(int(style::duration::hover.count()));
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &ImageDropZone::tapped);
}

void ImageDropZone::setTexts(const QString &selectFile, const QString &clickToChange)
{
    m_selectFile = selectFile;
    m_clickToChange = clickToChange;
    // The name depends on both the texts and the path, so both setters work it out and may be
    // called in either order.
    setAccessibleName(m_imagePath.isEmpty() ? selectFile : clickToChange);
    update();
}

void ImageDropZone::setImagePath(const QString &path)
{
    m_imagePath = path;
    // The old image and its scaled copy go first, so a failed read cannot leave the previous
    // picture on show. The path stays set even then, and the zone is painted as a chosen image
    // with an empty frame.
    m_image = QImage();
    m_scaled = QPixmap();
    if (!path.isEmpty()) {
        QImageReader reader(path);
        // Applies the orientation stored in the file, so a photo taken with the camera turned
        // appears upright.
        reader.setAutoTransform(true);
        m_image = reader.read();
        if (m_image.isNull())
            appLog().warning(QStringLiteral("ImageDropZone: image could not be read: ") + reader.errorString());
    }
    setAccessibleName(m_imagePath.isEmpty() ? m_selectFile : m_clickToChange);
    update();
}

QSize ImageDropZone::sizeHint() const
{
    return {400, style::size::dropZoneHeight};
}

QSize ImageDropZone::minimumSizeHint() const
{
    return {160, style::size::dropZoneHeight};
}

void ImageDropZone::animateHover(bool hovered)
{
    m_hovered = hovered;
    m_hoverAnimation->stop();
    // Starts from the present value so that a quick reversal does not jump: leaving at 0.4 runs
    // from 0.4 back to 0.
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
    // The overlay depends on m_hovered, which has already changed, so a repaint is due without
    // waiting for the animation.
    update();
}

void ImageDropZone::enterEvent(QEnterEvent *event)
{
    animateHover(true);
    QAbstractButton::enterEvent(event);
}

void ImageDropZone::leaveEvent(QEvent *event)
{
    animateHover(false);
    QAbstractButton::leaveEvent(event);
}

void ImageDropZone::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    QAbstractButton::resizeEvent(event);
}

// Expects a loaded m_image; paintImage checks that before calling. The area is in logical pixels.
QPixmap ImageDropZone::scaledImage(const QSize &area)
{
    const qreal ratio = devicePixelRatioF();
    if (!m_scaled.isNull() && m_scaledFor == area && qFuzzyCompare(m_scaledRatio, ratio))
        return m_scaled;
    QSize target = m_image.size();
    // The fit is worked out in device pixels to keep the picture sharp. An area of 400 x 160 at
    // ratio 2 is 800 x 320, so a 1280 x 640 image becomes 640 x 320 and is drawn at 320 x 160
    // logical. A 100 x 50 image keeps its pixels and is drawn at 50 x 25.
    const QSize device = area * ratio;
    if (target.width() > device.width() || target.height() > device.height())
        target.scale(device, Qt::KeepAspectRatio); // scaled down only, never up or cropped
    m_scaled = QPixmap::fromImage(m_image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_scaled.setDevicePixelRatio(ratio);
    m_scaledFor = area;
    m_scaledRatio = ratio;
    return m_scaled;
}

void ImageDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal w = 1.5;
    // A stroke is centred on its path, so half its width is taken off each side to keep the border
    // from being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    if (m_imagePath.isEmpty())
        paintPlaceholder(painter, box);
    else
        paintImage(painter, box);
    // Drawn last, so the focus ring lies above the picture and the hover overlay.
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.8), 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(4, 4, -4, -4), style::radius::dropZone - 4, style::radius::dropZone - 4);
    }
}

void ImageDropZone::paintPlaceholder(QPainter &painter, const QRectF &box)
{
    using namespace style;
    const qreal t = m_hover;
    painter.setBrush(mix(withOpacity(colour::white, 0.02), withOpacity(colour::blue, 0.06), t));
    painter.setPen(QPen(mix(withOpacity(colour::white, 0.08), withOpacity(colour::blue, 0.5), t), 1.5));
    painter.drawRoundedRect(box, radius::dropZone, radius::dropZone);

    const QFont title = bodyFont(fontSize::body, QFont::Medium);
    const QFont caption = bodyFont(fontSize::caption);
    const int iconSize = 40;
    const int titleHeight = QFontMetrics(title).height();
    const int captionHeight = QFontMetrics(caption).height();
    // Icon, title and caption are centred as one block. With text heights of 20 and 16 the total
    // is 40 + 12 + 20 + 4 + 16 = 92, so the icon starts 46 above the centre.
    const qreal total = iconSize + 12 + titleHeight + 4 + captionHeight;
    qreal y = box.center().y() - total / 2;
    paintIcon(painter, QRectF(box.center().x() - iconSize / 2.0, y, iconSize, iconSize), AppIcon::cloudUpload,
              mix(withOpacity(colour::white, 0.24), QColor::fromRgba(colour::blue), t));
    y += iconSize + 12;
    painter.setFont(title);
    painter.setPen(mix(withOpacity(colour::white, 0.38), withOpacity(colour::blue, 0.9), t));
    painter.drawText(QRectF(box.left(), y, box.width(), titleHeight), Qt::AlignCenter, m_selectFile);
    y += titleHeight + 4;
    painter.setFont(caption);
    painter.setPen(withOpacity(colour::white, 0.2));
    painter.drawText(QRectF(box.left(), y, box.width(), captionHeight), Qt::AlignCenter, kFormats);
}

void ImageDropZone::paintImage(QPainter &painter, const QRectF &box)
{
    using namespace style;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(colour::blue, 0.6), 1.5));
    painter.drawRoundedRect(box, radius::dropZone, radius::dropZone);

    const QRectF inner = box.adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(inner, radius::dropZoneInner, radius::dropZoneInner);
    // The clip rounds the picture's corners, and the restore at the end lifts it before paintEvent
    // draws the focus ring.
    painter.save();
    painter.setClipPath(clip);
    if (!m_image.isNull()) {
        const QPixmap picture = scaledImage(inner.size().toSize());
        // The size in logical units, because the pixmap carries the device pixel ratio; the raw
        // pixel size would put it off centre on a scaled display.
        const QSizeF size = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2),
                           picture);
    }
    // Does not depend on the image having loaded, so the hint to change it also appears over an
    // empty frame.
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colour::black, 0.5));
        painter.drawRoundedRect(inner, radius::dropZoneInner, radius::dropZoneInner);
        const QFont font = bodyFont(fontSize::body);
        const int textHeight = QFontMetrics(font).height();
        // Centred as a block like the prompt: with a text height of 20 the total is 60, and the
        // icon starts 30 above the centre.
        const qreal total = 32 + 8 + textHeight;
        qreal y = inner.center().y() - total / 2;
        paintIcon(painter, QRectF(inner.center().x() - 16, y, 32, 32), AppIcon::swapHorizontal, Qt::white);
        y += 32 + 8;
        painter.setFont(font);
        painter.setPen(withOpacity(colour::white, 0.7));
        painter.drawText(QRectF(inner.left(), y, inner.width(), textHeight), Qt::AlignCenter, m_clickToChange);
    }
    painter.restore();
}
