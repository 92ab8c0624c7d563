#include "components/media/rotating_logo.h"

#include "components/media/image_blur.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

const QString kLogoAsset = QStringLiteral("assets/tervalin-logo.svg");
constexpr qreal kFullTurn = 6.283185307179586;
// A turn a minute moves the rim about a pixel in 120 ms. Each step draws the turned frame
// again (the raster engine wakes its worker threads for it): half-pixel steps doubled the
// idle page's cost for a motion the eye does not tell apart.
constexpr std::chrono::milliseconds kStep{120};

int glowPadding()
{
    return int(std::ceil(style::size::logoGlowSigma * 3));
}

// The mark drawn large on a transparent canvas with room for the blur, blurred, and the
// mark itself on top: image work alone, so it runs off the UI thread.
QImage frameImage(qreal ratio)
{
    const int pad = glowPadding();
    const int side = style::size::logoGlow + 2 * pad;
    QImage canvas(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(ratio);
    {
        QPainter painter(&canvas);
        painter.drawImage(QPointF(pad, pad),
                          svgImage(kLogoAsset, QSize(style::size::logoGlow, style::size::logoGlow), ratio));
    }
    QImage frame = gaussianBlur(canvas, style::size::logoGlowSigma * ratio);
    frame.setDevicePixelRatio(ratio);
    {
        QPainter painter(&frame);
        const qreal inset = (side - style::size::logo) / 2.0;
        painter.drawImage(QPointF(inset, inset),
                          svgImage(kLogoAsset, QSize(style::size::logo, style::size::logo), ratio));
    }
    return frame;
}

} // namespace

RotatingLogo::RotatingLogo(QWidget *parent)
    : QWidget(parent)
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("rotating_logo"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tick->setInterval(kStep);
    connect(m_tick, &QTimer::timeout, this, &RotatingLogo::step);
    // The frame takes milliseconds to blur: begun now, on a worker, it is ready by the first
    // paint, which would otherwise wait for it. The ratio is the screen's until the widget is in
    // a window; a paint at another ratio makes its own.
    initStyleResources();
    m_frameWorkRatio = devicePixelRatioF();
    m_frameWork = std::async(std::launch::async, [ratio = m_frameWorkRatio] { return frameImage(ratio); });
}

RotatingLogo::~RotatingLogo() = default;

bool RotatingLogo::turning() const
{
    return m_tick->isActive();
}

std::chrono::milliseconds RotatingLogo::stepInterval()
{
    return kStep;
}

QSize RotatingLogo::sizeHint() const
{
    const int side = style::size::logoGlow + 2 * glowPadding();
    return {side, side};
}

qreal RotatingLogo::angleNow() const
{
    const qreal turned = kFullTurn * qreal(m_clock.elapsed()) / qreal(style::duration::logoTurn.count());
    return std::fmod(m_angleAtStart + turned, kFullTurn);
}

void RotatingLogo::showEvent(QShowEvent *event)
{
    if (!m_tick->isActive()) {
        m_angleAtStart = m_angle;
        m_clock.start();
        m_tick->start();
    }
    QWidget::showEvent(event);
}

void RotatingLogo::hideEvent(QHideEvent *event)
{
    if (m_tick->isActive()) {
        m_angle = angleNow();
        m_tick->stop();
    }
    QWidget::hideEvent(event);
}

void RotatingLogo::step()
{
    m_angle = angleNow();
    // Nothing to draw for a minimised or covered window.
    const QWindow *shownIn = window()->windowHandle();
    if (shownIn && !shownIn->isExposed())
        return;
    update();
}

void RotatingLogo::ensureFrame(qreal ratio)
{
    if (qFuzzyCompare(ratio, m_frameRatio) && !m_frame.isNull())
        return;
    m_frameRatio = ratio;
    QImage made;
    if (m_frameWork.valid()) {
        made = m_frameWork.get();
        if (!qFuzzyCompare(m_frameWorkRatio, ratio))
            made = QImage();
    }
    if (made.isNull())
        made = frameImage(ratio);
    m_frame = QPixmap::fromImage(std::move(made));
    m_frame.setDevicePixelRatio(ratio);
}

void RotatingLogo::paintEvent(QPaintEvent *)
{
    ensureFrame(devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle * 180.0 / M_PI);
    const QSizeF frameSize = m_frame.deviceIndependentSize();
    painter.drawPixmap(QPointF(-frameSize.width() / 2, -frameSize.height() / 2), m_frame);
}
