/*
 * Places, paints and runs the one-entry copy menu of a chat bubble. The caller computes a point in
 * window coordinates with messageMenuPosition, creates a menu and hands the point to popUpAt. A
 * mouse release or an activation key closes the menu and emits copyChosen; the copying itself is
 * left to the receiver.
 */
#include "screens/chat/message_context_menu.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "screens/chat/chat_style.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr int kMenuWidth = 120;
constexpr int kMenuHeight = 40;
} // namespace

// In an 800 by 600 window, an ownUser bubble at x0 500 clicked at y 300 gives left 372 and top
// 200, both within the bounds. For otherMatch the menu goes to the bubble's right, and a width of
// 0 counts as 200: x0 50 gives 258.
QPoint messageMenuPosition(MenuBubble bubble, int x0, int w, int y, QSize window)
{
    int left = x0 - 128;
    int top = y - 20;
    int maxLeft = window.width() - 140;
    switch (bubble) {
    case MenuBubble::ownUser: top = y - 100; break;
    case MenuBubble::receivedUser:
        top = y - 100;
        maxLeft = window.width() - 40;
        break;
    case MenuBubble::ownMatch: break;
    case MenuBubble::otherMatch: left = x0 + (w > 0 ? w : 200) + 8; break;
    }
    // The lower bounds win in a window too small for both.
    left = std::max(8, std::min(left, maxLeft));
    top = std::max(8, std::min(top, window.height() - 60));
    return {left, top};
}

MessageContextMenu::MessageContextMenu(MenuBubble bubble, QWidget *window)
    : QWidget(window, Qt::Popup | Qt::FramelessWindowHint)
    , m_bubble(bubble)
    , m_label(appTexts().utils().copy())
{
    setObjectName(QStringLiteral("messageMenu"));
    markAsPopup(this, QAccessible::PopupMenu);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the menu, so a new one is needed for each opening.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kMenuWidth, kMenuHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_label);
    setCursor(Qt::PointingHandCursor);
}

void MessageContextMenu::popUpAt(QPoint windowPosition)
{
    // A pop-up is a window of its own and is moved in screen coordinates, so the point is mapped
    // through the parent window.
    move(parentWidget()->mapToGlobal(windowPosition));
    show();
    setFocus();
}

void MessageContextMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool own = m_bubble == MenuBubble::ownUser || m_bubble == MenuBubble::ownMatch;
    painter.setPen(QPen(QColor::fromRgba(own ? chatstyle::ownMenuOutline : chatstyle::otherMenuOutline), 1));
    painter.setBrush(QColor::fromRgba(chatstyle::menuFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRect icon(16, (height() - 16) / 2, 16, 16);
    painter.drawPixmap(icon, iconPixmap(AppIcon::contentCopy, 16, QColor(255, 255, 255, 204), devicePixelRatioF()));
    painter.setPen(QColor(255, 255, 255, 230));
    painter.setFont(style::bodyFont(13));
    painter.drawText(rect().adjusted(16 + 16 + 8, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

void MessageContextMenu::mouseReleaseEvent(QMouseEvent *)
{
    // Deletion on close is deferred to the event loop, so the signal can still be emitted after
    // close().
    close();
    emit copyChosen();
}

void MessageContextMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        close();
        emit copyChosen();
        return;
    }
    // Escape reaches the base class, which closes a pop-up on it without a copy.
    QWidget::keyPressEvent(event);
}
