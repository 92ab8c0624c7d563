/*
 * Draws a navigation button and decides from the current location whether it is highlighted. The
 * active state is not stored: it is worked out from m_location and m_route whenever painting, the
 * icon colour or a location change needs it. Hovering drives m_hover between 0 and 1 through one
 * animation, and each value repaints the item. sizeHint and paintEvent share the same margins and
 * paddings, so a change to one must be matched in the other.
 */
#include "components/navigation/side_nav_item.h"

#include "components/style/app_style.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kMargin = 5;
constexpr int kPaddingH = 10;
constexpr int kPaddingV = 5;
constexpr int kIconSize = 24;
} // namespace

// A plain prefix test: the route "/a" matches "/a/b" and also "/ab", and an empty route matches
// every location.
bool sideNavItemActive(const QString &currentLocation, const QString &route)
{
    return currentLocation.startsWith(route, Qt::CaseSensitive);
}

SideNavItem::SideNavItem(AppIcon icon, const QString &label, const QString &route, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_route(route)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(style::bodyFont(style::fontSize::body, QFont::Medium));
    m_hoverAnimation->setDuration(int(style::duration::hover.count()));
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
    // The clicked signal covers the keyboard as well as the mouse, so both go through the checks
    // in press.
    connect(this, &QAbstractButton::clicked, this, &SideNavItem::press);
}

void SideNavItem::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    update();
}

void SideNavItem::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    // The size hint depends on m_expanded, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void SideNavItem::setCurrentLocation(const QString &location)
{
    // Read before m_location changes, as active() is computed from it.
    const bool was = active();
    m_location = location;
    update();
    if (was != active()) {
        // A screen reader hears which page is the current one.
        QAccessible::State changed;
        // Marks which state has flipped, not its new value, so the same event serves for becoming
        // current and for ceasing to be.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void SideNavItem::press()
{
    // Only the exact location is held back: with the route "/a" at "/a/b" the item is highlighted,
    // yet a press still pushes "/a".
    if (m_route.isEmpty() || m_route == m_location)
        return;
    emit pushRequested(m_route);
}

QColor SideNavItem::iconColour() const
{
    // The pink would vanish into the active gradient's red.
    return QColor::fromRgba(active() ? style::colour::white : style::colour::pink);
}

QSize SideNavItem::sizeHint() const
{
    // Margins and paddings add 20 to the icon box in height and 30 in width; the gap and the
    // label's text width come on top when expanded.
    const int height = 2 * kMargin + 2 * kPaddingV + style::size::navIconBox;
    int width = 2 * kMargin + 2 * kPaddingH + style::size::navIconBox;
    if (m_expanded)
        width += style::spacing::sm + fontMetrics().horizontalAdvance(text());
    return {width, height};
}

void SideNavItem::enterEvent(QEnterEvent *event)
{
    // Starts from the present value, so a pointer leaving at 0.4 fades from 0.4 to 0 without a
    // jump.
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(1.0);
    m_hoverAnimation->start();
    QAbstractButton::enterEvent(event);
}

void SideNavItem::leaveEvent(QEvent *event)
{
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(0.0);
    m_hoverAnimation->start();
    QAbstractButton::leaveEvent(event);
}

void SideNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);

    if (active()) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        // Opacities at even sixths of the width: full in the middle, at i = 3, and fading to
        // nothing at both ends.
        const qreal stops[] = {0, 0.5, 0.7, 1.0, 0.7, 0.5, 0};
        for (int i = 0; i < 7; ++i)
            gradient.setColorAt(i / 6.0, style::withOpacity(style::colour::navActive, stops[i]));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, style::radius::navItem, style::radius::navItem);
    }
    // A pressed item gets a fixed wash whatever the hover value; otherwise it follows the hover,
    // so 0.5 gives 0.04.
    const qreal wash = isDown() ? 0.12 : 0.08 * m_hover;
    if (wash > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(style::colour::pink, wash));
        painter.drawRoundedRect(box, 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.8), 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
    }

    // At the hinted height this rectangle is exactly as high as the icon box, and the glyph is
    // centred in it.
    const QRectF content = box.adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV);
    const QRectF iconBox(content.left(), content.top(), style::size::navIconBox, content.height());
    const QRectF glyph(iconBox.center().x() - kIconSize / 2.0, iconBox.center().y() - kIconSize / 2.0, kIconSize,
                       kIconSize);
    paintIcon(painter, glyph, m_icon, iconColour());
    if (m_expanded) {
        const QRectF labelBox = content.adjusted(style::size::navIconBox + style::spacing::sm, 0, 0, 0);
        painter.setPen(Qt::white);
        painter.setFont(font());
        // Cuts the label off at the item's content edge when the item is narrower than its hint.
        painter.setClipRect(labelBox);
        painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
