/*
 * Draws a square button whose size follows the width of its window. The mark's side is worked out
 * first, and the size hint adds the plate's padding and margin around it; painting goes the other
 * way, from the widget's edge inward through border, glow and plate to the mark. The tint is
 * looked up by platform id, because the descriptor's own colour is not used here.
 */
#include "components/platforms/platform_pick_chip.h"

#include "components/animation/entry_fade.h"
#include "components/platforms/match_platforms.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kRadius = 22;
constexpr qreal kBorder = 1.5;
constexpr int kPlatePadding = 18;
constexpr int kMargin = 6;
constexpr int kWideWindow = 600;
constexpr int kWideReference = 500;

// Moves each channel the given share of the way to white: 0.5 with an amount of 0.6 becomes 0.5 +
// 0.5 * 0.6 = 0.8. The result is opaque, whatever alpha came in.
QColor towardsWhite(QRgb colour, qreal amount)
{
    const QColor c = QColor::fromRgba(colour);
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                            c.blueF() + (1 - c.blueF()) * amount);
}

} // namespace

PlatformPickChip::PlatformPickChip(const PlatformDescriptor &descriptor, QWidget *parent)
    : QAbstractButton(parent)
    , m_descriptor(descriptor)
    , m_fade(new EntryFade(this, std::chrono::milliseconds(0)))
{
    setObjectName(QStringLiteral("platform_pick_") + QString::number(descriptor.id));
    setAccessibleName(descriptor.name);
    setToolTip(descriptor.name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_fade, &EntryFade::opacityChanged, this, qOverload<>(&QWidget::update));
}

int PlatformPickChip::iconHeight() const
{
    const int windowWidth = window() ? window()->width() : style::size::minWindowWidth;
    // With an icon size of 20, a window of 400 gives 0.2 * 400 * 0.6 = 48 px and one of 600 gives
    // 72. Above 600 the reference is fixed at 500, so the mark drops to 60 and stays there.
    const int reference = windowWidth > kWideWindow ? kWideReference : windowWidth;
    return qRound(m_descriptor.iconSize / 100.0 * reference * 0.6);
}

QSize PlatformPickChip::sizeHint() const
{
    // A mark of 60 px makes a chip of 60 + 2 * (18 + 6) = 108 px.
    const int side = iconHeight() + 2 * (kPlatePadding + kMargin);
    return {side, side};
}

void PlatformPickChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_fade->opacity());
    const QRgb tint = platformTint(m_descriptor.id);
    const QRectF outer = QRectF(rect()).adjusted(kBorder, kBorder, -kBorder, -kBorder);
    painter.setPen(QPen(style::withOpacity(tint, 0.7), kBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outer, kRadius, kRadius);
    const QRectF plate = outer.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The glow: a few widening, fading outlines of the tint around the plate.
    const qreal glow = isDown() ? 0.45 : (underMouse() || hasFocus() ? 0.38 : 0.3);
    // The widest and faintest ring is drawn first. At a glow of 0.3 the rings are 6, 4 and 2 px
    // wide with opacities 0.075, 0.1 and 0.15, and they add up near the plate's edge, where all
    // three overlap.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setPen(QPen(style::withOpacity(tint, glow / (ring + 1)), ring * 2.0));
        painter.drawRoundedRect(plate, kRadius - kMargin, kRadius - kMargin);
    }
    // The plate is filled after the rings, so it darkens the half of the glow that falls inside
    // its edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::withOpacity(style::colour::black, 0.2));
    painter.drawRoundedRect(plate, kRadius - kMargin, kRadius - kMargin);
    const int side = iconHeight();
    const QPixmap mark
        = tintedSvg(m_descriptor.svgAsset, QSize(side, side), towardsWhite(tint, 0.6), devicePixelRatioF());
    // Placed from the plate's centre, so the mark stays in the middle even if a layout gives the
    // chip another size than its hint.
    painter.drawPixmap(QPointF(plate.center().x() - side / 2.0, plate.center().y() - side / 2.0), mark);
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.8), 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), kRadius - 2, kRadius - 2);
    }
}
