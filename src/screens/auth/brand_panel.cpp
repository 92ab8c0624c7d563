/*
 * Paints the whole panel by hand in one pass: background shape, two layers of light and shade,
 * then a column of mark, name and line. There are no child widgets, so the size hints are fixed
 * numbers and the accessible name is set explicitly. The opacity of m_fade applies to everything
 * drawn.
 */
#include "screens/auth/brand_panel.h"

#include "components/animation/entry_fade.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
const QString kBrand = QStringLiteral("TERVALIN");
const QString kTagline = QStringLiteral("Join the gaming community");
const QString kGamepad = QStringLiteral("assets/gamepad.svg");
} // namespace

BrandPanel::BrandPanel(QWidget *parent)
    : QWidget(parent)
    , m_fade(new EntryFade(this, std::chrono::milliseconds(0)))
{
    setObjectName(QStringLiteral("brand_panel"));
    // The name is painted rather than held in a label, so assistive tools could not read it
    // otherwise.
    setAccessibleName(kBrand);
}

QSize BrandPanel::sizeHint() const
{
    return {420, 600};
}

QSize BrandPanel::minimumSizeHint() const
{
    return {260, 360};
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    using namespace style;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Set before the first drawing call, so that background, mark and texts fade in together.
    painter.setOpacity(m_fade->opacity());

    // Rounded on the left only, to follow the card's corners.
    const QRectF box = rect();
    // One less than the card's radius, because AuthCard insets its content by a one pixel border;
    // the inner curve then runs parallel to the outer one.
    const qreal r = radius::authCard - 1;
    QPainterPath shape;
    shape.moveTo(box.right(), box.top());
    shape.lineTo(box.left() + r, box.top());
    // Qt counts angles counter-clockwise from three o'clock: this arc runs from the top (90) to
    // the left side (180), and the lower one from 180 to the bottom (270).
    shape.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 90, 90);
    shape.lineTo(box.left(), box.bottom() - r);
    shape.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 180, 90);
    shape.lineTo(box.right(), box.bottom());
    shape.closeSubpath();

    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(colour::brandStart));
    gradient.setColorAt(0.55, QColor::fromRgba(colour::brandMiddle));
    gradient.setColorAt(1, QColor::fromRgba(colour::brandEnd));
    painter.fillPath(shape, gradient);
    // Light from the top left and a dark fade at the bottom give it depth.
    QRadialGradient light(box.left() + box.width() * 0.2, box.top() + box.height() * 0.15, box.width() * 0.9);
    light.setColorAt(0, withOpacity(colour::white, 0.18));
    light.setColorAt(1, withOpacity(colour::white, 0));
    painter.fillPath(shape, light);
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    // The upper half stays untouched, as the first stop's colour also holds before it; the black
    // then rises to 0.35 at the bottom edge.
    shade.setColorAt(0.5, withOpacity(colour::black, 0));
    shade.setColorAt(1, withOpacity(colour::black, 0.35));
    painter.fillPath(shape, shade);

    const qreal circle = 112;
    const QFont brand = [] {
        QFont font = displayFont(fontSize::brand);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        return font;
    }();
    const QFont tagline = bodyFont(fontSize::body + 2, QFont::Medium);
    const qreal brandHeight = QFontMetricsF(brand).height();
    const qreal taglineHeight = QFontMetricsF(tagline).height();
    // The column is measured first so that it can be centred as a block. With text heights of 40
    // and 20 the total is 210; in a panel 600 high it starts at 195, the name at 335 and the line
    // at 385, ending at 405. The gaps of 28 and 10 must match the steps added to y below.
    const qreal total = circle + 28 + brandHeight + 10 + taglineHeight;
    qreal y = box.center().y() - total / 2;

    const QRectF ring(box.center().x() - circle / 2, y, circle, circle);
    painter.setPen(QPen(withOpacity(colour::white, 0.35), 2));
    painter.setBrush(withOpacity(colour::white, 0.12));
    painter.drawEllipse(ring);
    const int mark = 60;
    painter.drawPixmap(QPointF(ring.center().x() - mark / 2.0, ring.center().y() - mark / 2.0),
                       tintedSvg(kGamepad, QSize(mark, mark), Qt::white, devicePixelRatioF()));
    y += circle + 28;

    painter.setFont(brand);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.left(), y, box.width(), brandHeight), Qt::AlignCenter, kBrand);
    y += brandHeight + 10;
    painter.setFont(tagline);
    painter.setPen(withOpacity(colour::white, 0.8));
    painter.drawText(QRectF(box.left(), y, box.width(), taglineHeight), Qt::AlignCenter, kTagline);
}
