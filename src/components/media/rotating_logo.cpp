#include "components/media/rotating_logo.h"

#include "components/media/image_blur.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

const QString kLogoAsset = QStringLiteral("assets/tervalin-logo.svg");
constexpr qreal kFullTurn = 6.283185307179586;

int glowPadding()
{
    return int(std::ceil(style::size::logoGlowSigma * 3));
}

// The mark drawn large on a transparent canvas with room for the blur, blurred: image work
// alone, so it can run off the UI thread.
QImage glowImage(qreal ratio)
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
    return gaussianBlur(canvas, style::size::logoGlowSigma * ratio);
}

} // namespace

RotatingLogo::RotatingLogo(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("rotating_logo"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(kFullTurn);
    m_turn->setDuration(int(style::duration::logoTurn.count()));
    m_turn->setLoopCount(-1); // each completed turn starts the next
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
    // The glow takes milliseconds to blur: begun now, on a worker, it is ready by the first
    // paint, which would otherwise wait for it. The ratio is the screen's until the widget is in
    // a window; a paint at another ratio makes its own.
    initStyleResources();
    m_glowWorkRatio = devicePixelRatioF();
    m_glowWork = std::async(std::launch::async, [ratio = m_glowWorkRatio] { return glowImage(ratio); });
}

RotatingLogo::~RotatingLogo() = default;

bool RotatingLogo::turning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize RotatingLogo::sizeHint() const
{
    // The glow's corners sweep a circle when turning.
    const int side = int(std::ceil((style::size::logoGlow + 2 * glowPadding()) * 1.0));
    return {side, side};
}

void RotatingLogo::showEvent(QShowEvent *event)
{
    if (m_turn->state() == QAbstractAnimation::Paused)
        m_turn->resume();
    else if (m_turn->state() == QAbstractAnimation::Stopped)
        m_turn->start();
    QWidget::showEvent(event);
}

void RotatingLogo::hideEvent(QHideEvent *event)
{
    if (m_turn->state() == QAbstractAnimation::Running)
        m_turn->pause();
    QWidget::hideEvent(event);
}

void RotatingLogo::ensurePixmaps(qreal ratio)
{
    if (qFuzzyCompare(ratio, m_pixmapRatio) && !m_logo.isNull())
        return;
    m_pixmapRatio = ratio;
    m_logo = svgPixmap(kLogoAsset, QSize(style::size::logo, style::size::logo), ratio);

    QImage blurred;
    if (m_glowWork.valid()) {
        QImage made = m_glowWork.get();
        if (qFuzzyCompare(m_glowWorkRatio, ratio))
            blurred = std::move(made);
    }
    if (blurred.isNull())
        blurred = glowImage(ratio);
    m_glow = QPixmap::fromImage(blurred);
    m_glow.setDevicePixelRatio(ratio);
}

void RotatingLogo::paintEvent(QPaintEvent *)
{
    ensurePixmaps(devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle * 180.0 / M_PI);
    const QSizeF glowSize = m_glow.deviceIndependentSize();
    painter.drawPixmap(QPointF(-glowSize.width() / 2, -glowSize.height() / 2), m_glow);
    const QSizeF logoSize = m_logo.deviceIndependentSize();
    painter.drawPixmap(QPointF(-logoSize.width() / 2, -logoSize.height() / 2), m_logo);
}
