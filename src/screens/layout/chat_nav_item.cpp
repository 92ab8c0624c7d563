/*
 * Adds a chat bubble with the unread count to a side bar item. setUnreadChats() stores the count,
 * and chatBadgeText() turns it into the text that both the painting and the accessible name use,
 * so what is seen and what is read out agree. The base item is given no icon of its own, because
 * the bubble changes shape with the count and is painted here after it.
 */
#include "screens/layout/chat_nav_item.h"

#include "components/style/app_icons.h"
#include "screens/layout/layout_style.h"

#include <QAccessible>
#include <QPainter>

namespace {
// Where the item paints its icon: inside its 5 margin and its 10 / 5 padding,
// centred in the 40-wide icon box.
constexpr qreal kMargin = 5;
constexpr qreal kPaddingH = 10;
constexpr qreal kPaddingV = 5;
} // namespace

QString chatBadgeText(int unreadChats)
{
    // A negative count is treated like zero. 9 gives "9" and 10 gives "9+", so the text never
    // exceeds two characters.
    if (unreadChats <= 0)
        return QString();
    if (unreadChats < 10)
        return QString::number(unreadChats);
    return QStringLiteral("9+");
}

ChatNavItem::ChatNavItem(const QString &route, QWidget *parent)
    : SideNavItem(AppIcon::none, QStringLiteral("Chat"), route, parent)
{
    setObjectName(QStringLiteral("sideNavChat"));
}

void ChatNavItem::setUnreadChats(int unreadChats)
{
    // An unchanged count stops here, which spares a repaint and a repeated name change for screen
    // readers.
    if (m_unread == unreadChats)
        return;
    m_unread = unreadChats;
    nameForScreenReaders();
    update();
}

void ChatNavItem::setLabel(const QString &label)
{
    // The base must have the new label first, since the accessible name is put together from
    // label().
    SideNavItem::setLabel(label);
    nameForScreenReaders();
}

void ChatNavItem::nameForScreenReaders()
{
    // A screen reader hears the count with the name, as the bubble shows it.
    const QString badge = badgeText();
    setAccessibleName(badge.isEmpty() ? label() : label() + QStringLiteral(" (") + badge + QLatin1Char(')'));
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ChatNavItem::paintEvent(QPaintEvent *event)
{
    // The base paints first so that the bubble lies on top of its background. Its painting must
    // also be over before a second painter opens on the same widget.
    SideNavItem::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Margin and padding together take 15 px off the left and right and 10 px off the top and
    // bottom.
    const QRectF content
        = QRectF(rect()).adjusted(kMargin + kPaddingH, kMargin + kPaddingV, -kMargin - kPaddingH, -kMargin - kPaddingV);
    const qreal size = layoutstyle::size::navIcon;
    // Half the spare width goes on each side: in a 40 px box, a 24 px icon would start 8 px in.
    const QRectF glyph(content.left() + (style::size::navIconBox - size) / 2, content.center().y() - size / 2, size,
                       size);
    const QString badge = badgeText();
    // With nothing unread the outline is white whether or not the item is active, and no text
    // follows.
    if (badge.isEmpty()) {
        paintIcon(painter, glyph, AppIcon::chatBubbleOutline, QColor::fromRgba(style::colour::white));
        return;
    }
    const QColor bubble = iconColour();
    paintIcon(painter, glyph, AppIcon::chatBubble, bubble);
    // The bubble's body is its upper four fifths; the tail hangs below.
    const QRectF body = glyph.adjusted(0, 0, 0, -size * 0.18);
    painter.setPen(QColor::fromRgba(active() ? style::colour::pink : style::colour::white));
    painter.setFont(style::bodyFont(layoutstyle::size::badgeFont, QFont::Bold));
    painter.drawText(body, Qt::AlignCenter, badge);
}
