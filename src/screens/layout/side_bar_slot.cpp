#include "screens/layout/side_bar_slot.h"

#include "components/text/display_text.h"
#include "screens/layout/layout_style.h"

#include <QPainter>

namespace {
constexpr int kCardHeight = 44;
constexpr int kIconSize = 18;
} // namespace

SideBarSlot::SideBarSlot(AppIcon icon, QRgb colour, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(colour)
    , m_title(title)
{
    setToolTip(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SideBarSlot::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    updateGeometry();
    update();
}

void SideBarSlot::setTitle(const QString &title)
{
    m_title = title;
    setToolTip(title);
    setAccessibleName(title);
    update();
}

QSize SideBarSlot::sizeHint() const
{
    const int height = m_expanded ? kCardHeight : layoutstyle::size::slotBadge;
    return {layoutstyle::size::sideBarCollapsed, height + style::spacing::sm};
}

void SideBarSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0, style::spacing::sm, 0, 0);
    if (!m_expanded) {
        const qreal outer = layoutstyle::size::slotBadge;
        const qreal inner = layoutstyle::size::slotBadgeInner;
        const QPointF centre(area.center().x(), area.top() + outer / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(m_colour, 0.15));
        painter.drawEllipse(centre, outer / 2, outer / 2);
        painter.setBrush(QColor::fromRgba(m_colour));
        painter.drawEllipse(centre, inner / 2, inner / 2);
        paintIcon(painter, QRectF(centre.x() - kIconSize / 2.0, centre.y() - kIconSize / 2.0, kIconSize, kIconSize),
                  m_icon, QColor::fromRgba(style::colour::black));
        return;
    }
    const QRectF card = area.adjusted(style::spacing::m, 0, -style::spacing::ml, 0);
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.12), 1));
    painter.setBrush(style::withOpacity(style::colour::white, 0.06));
    painter.drawRoundedRect(card, style::radius::menu, style::radius::menu);
    const QPointF dot(card.left() + style::spacing::m + 4, card.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_colour));
    painter.drawEllipse(dot, 4, 4);
    const QRectF text = card.adjusted(style::spacing::m + 16, 0, -style::spacing::m, 0);
    painter.setPen(QColor::fromRgba(style::colour::white));
    painter.setFont(style::bodyFont(style::fontSize::caption, QFont::Bold));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(displayText(m_title), Qt::ElideRight, int(text.width())));
}
