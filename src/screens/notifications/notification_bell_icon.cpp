/*
 * Draws a button that shows whether there are unread notifications and how many. A new count and a
 * language change both lead to retranslate, which renews the tooltip and the name for screen
 * readers, while paintEvent reads the count, the focus and the pressed state afresh. Mouse clicks
 * and Space are handled by QAbstractButton, and the key handler adds Return and Enter.
 */
#include "screens/notifications/notification_bell_icon.h"

#include "components/i18n/language_follower.h"
#include "screens/people/people_icons.h"
#include "components/style/app_icons.h"
#include "screens/notifications/notifications_style.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

using namespace notificationsstyle;

NotificationBellIcon::NotificationBellIcon(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("notificationBellIcon"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

QString NotificationBellIcon::countText(int unread)
{
    // A negative count is treated like 0. With 9 the text is "9" and with 10 it is "9+", so it
    // stays within two characters.
    if (unread <= 0)
        return {};
    return unread > 9 ? QStringLiteral("9+") : QString::number(unread);
}

void NotificationBellIcon::setUnread(int unread)
{
    // An unchanged count causes neither a repaint nor an accessibility event.
    if (unread == m_unread)
        return;
    m_unread = unread;
    retranslate();
    update();
}

void NotificationBellIcon::retranslate()
{
    const QString label = appTexts().header().notifications();
    setToolTip(label);
    // A screen reader hears the count with the name, as the picture shows it.
    const QString count = countText(m_unread);
    setAccessibleName(count.isEmpty() ? label : label + QStringLiteral(" (") + count + QLatin1Char(')'));
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QSize NotificationBellIcon::sizeHint() const
{
    return {size::bellBox, size::bellBox};
}

void NotificationBellIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 because the focus pen is 2 wide and reaches 1 beyond the path on each side;
    // without this the frame would be clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor::fromRgba(hasFocus() ? colour::bellBoxFocus : colour::bellBox), hasFocus() ? 2 : 1));
    painter.setBrush(isDown() ? QColor::fromRgba(colour::bellBox) : Qt::transparent);
    painter.drawRoundedRect(box, style::radius::iconBox, style::radius::iconBox);

    const qreal glyph = size::bellGlyph;
    const QRectF glyphRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    // At 0 the idle bell is the whole picture, so painting ends before the number.
    if (m_unread <= 0) {
        paintIcon(painter, glyphRect, peopleicons::notificationsNone, QColor::fromRgba(colour::bellIdle));
        return;
    }
    paintIcon(painter, glyphRect, peopleicons::notificationsActive, QColor::fromRgba(colour::accent));
    // The count sits on the bell's body, a little above its centre.
    painter.setPen(QColor::fromRgba(colour::count));
    painter.setFont(style::bodyFont(size::countFont, QFont::Bold));
    // Taking 12 % off the top and 20 % off the bottom moves the centre up by 4 % of the glyph: 1
    // for a glyph of 25.
    const QRectF body = glyphRect.adjusted(0, glyph * 0.12, 0, -glyph * 0.2);
    painter.drawText(body, Qt::AlignCenter, countText(m_unread));
}

void NotificationBellIcon::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    // click() gives these keys the same clicked signal as the mouse.
    case Qt::Key_Enter: click(); return;
    default: QAbstractButton::keyPressEvent(event);
    }
}

void NotificationBellIcon::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The frame's colour and width depend on focus, so it is repainted on gaining it and on losing
    // it.
    update();
}

void NotificationBellIcon::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}
