/*
 * Draws a tinted platform mark in a rounded box, either as a widget or straight into another
 * painter. The widget only stores a colour and an asset path, and its paint event hands both to
 * the static routine, so the two uses look alike.
 */
#include "components/platforms/platform_badge.h"

#include "components/platforms/match_platforms.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QPainter>

namespace {

constexpr int kIcon = 30;
constexpr int kPadding = 8;
constexpr qreal kRadius = 12;

} // namespace

PlatformBadge::PlatformBadge(QRgb colour, const QString &svgAsset, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_svgAsset(svgAsset)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PlatformBadge *PlatformBadge::forPlatform(int rawgId, QWidget *parent)
{
    auto *badge = new PlatformBadge(platformTint(rawgId), platformInfoForRawgId(rawgId).svgAsset, parent);
    badge->setAccessibleName(platformInfoForRawgId(rawgId).name);
    return badge;
}

// The size hint does not depend on the platform, so a repaint is enough and no new layout is
// requested.
void PlatformBadge::setPlatform(QRgb colour, const QString &svgAsset)
{
    m_colour = colour;
    m_svgAsset = svgAsset;
    update();
}

QSize PlatformBadge::sizeHint() const
{
    // 30 + 2 * 8 gives a square of 46 px.
    return {kIcon + 2 * kPadding, kIcon + 2 * kPadding};
}

void PlatformBadge::paint(QPainter &painter, const QRectF &box, QRgb colour, const QString &svgAsset, qreal ratio)
{
    // The painter may belong to a caller, so its pen, brush and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style::withOpacity(colour, 0.3), 1));
    painter.setBrush(style::withOpacity(colour, 0.1));
    // Half a pixel inward, the 1 px border falls on whole pixels and stays inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    const QSize icon(kIcon, kIcon);
    const QPixmap mark = tintedSvg(svgAsset, icon, QColor::fromRgba(colour), ratio);
    painter.drawPixmap(QPointF(box.center().x() - kIcon / 2.0, box.center().y() - kIcon / 2.0), mark);
    painter.restore();
}

void PlatformBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_colour, m_svgAsset, devicePixelRatioF());
}
