/*
 * Draws and runs the list that pops up for a drop-down, as one widget that paints its rows itself.
 * open() and openAbove() work out a place near the owner's box and hand it to showAt(), which sets
 * the first highlight and takes the focus. Mouse and keys move m_highlighted through
 * setHighlighted(), and a pick goes through choose(). rowRect() is the shared geometry for
 * painting and hit testing, so the two agree. Closing emits closed(), and a pick then adds
 * chosen().
 */
#include "components/forms/dropdown_menu.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kRowHeight = 48;
constexpr int kPadding = 6;

} // namespace

// The owner must not be null and should have its object name by now, as the name is read only
// here.
DropdownMenu::DropdownMenu(QWidget *owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(owner->objectName() + QStringLiteral("_menu"));
    markAsPopup(this, QAccessible::List);
    // Lets whatever is behind the window show outside the rounded corners drawn in paintEvent().
    setAttribute(Qt::WA_TranslucentBackground);
    // Delivers mouse moves without a pressed button, which the highlight needs to follow the
    // pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void DropdownMenu::setItems(const QList<DropdownItem> &items)
{
    m_items = items;
    // Keeps the highlight inside the new list: row 4 becomes 1 when two items are left, and -1
    // when there are none.
    m_highlighted = qMin(m_highlighted, int(m_items.size()) - 1);
    updateGeometry();
    update();
}

QSize DropdownMenu::sizeHint() const
{
    // Three items give 3 * 48 + 2 * 6 = 156 pixels. The width is only a default, since open() and
    // openAbove() set their own.
    return {240, int(m_items.size()) * kRowHeight + 2 * kPadding};
}

QRect DropdownMenu::rowRect(int row) const
{
    // In a menu 240 wide, row 1 starts at y = 6 + 48 = 54 and is 228 wide. Rows touch, so only the
    // padding around them belongs to no row.
    return QRect(kPadding, kPadding + row * kRowHeight, width() - 2 * kPadding, kRowHeight);
}

int DropdownMenu::rowAt(const QPoint &position) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (rowRect(row).contains(position))
            return row;
    }
    return -1;
}

void DropdownMenu::setLook(const Look &look)
{
    m_look = look;
    update();
}

void DropdownMenu::openAbove(const QRect &globalBox, int gap, int width, int highlighted)
{
    const int height = sizeHint().height();
    // With a box top of 500, a gap of 8 and three rows, the list runs from 336 to 491, which
    // leaves 8 free pixels over the box.
    QRect geometry(globalBox.left(), globalBox.top() - gap - height, width, height);
    if (const QScreen *screen = QGuiApplication::screenAt(globalBox.center())) {
        const QRect available = screen->availableGeometry();
        // Goes under the box when the top would leave the screen.
        if (geometry.top() < available.top())
            geometry.moveTop(globalBox.bottom() + 1 + gap);
        if (geometry.right() > available.right())
            geometry.moveRight(available.right());
    }
    showAt(geometry, highlighted);
}

void DropdownMenu::showAt(const QRect &geometry, int highlighted)
{
    // A negative index, meaning no choice yet, highlights the first row so that Enter has
    // something to take; an empty list has no highlight.
    m_highlighted = highlighted >= 0 ? highlighted : (m_items.isEmpty() ? -1 : 0);
    setGeometry(geometry);
    // Named as the box it belongs to.
    setAccessibleName(parentWidget() ? parentWidget()->accessibleName() : QString());
    // Shown first: activation and keyboard focus need a visible window.
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void DropdownMenu::open(const QRect &globalBox, int highlighted)
{
    const int height = sizeHint().height();
    QRect geometry(globalBox.left(), globalBox.bottom() + 1 + style::spacing::xxs, globalBox.width(), height);
    if (const QScreen *screen = QGuiApplication::screenAt(globalBox.center())) {
        const QRect available = screen->availableGeometry();
        // Under the box is preferred. The list moves over it only if it would pass the screen's
        // bottom and there is room above; otherwise it stays under.
        if (geometry.bottom() > available.bottom() && globalBox.top() - height - style::spacing::xxs >= available.top())
            geometry.moveBottom(globalBox.top() - 1 - style::spacing::xxs);
    }
    showAt(geometry, highlighted);
}

void DropdownMenu::choose(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    // hide() runs hideEvent() at once, so the owner gets closed() before chosen() and handles the
    // choice with the list already gone.
    hide();
    emit chosen(row);
}

void DropdownMenu::setHighlighted(int row)
{
    // Leaving early on the same row saves a repaint for every mouse move within it. The -1 from
    // rowAt() over the padding leaves the highlight as it was.
    if (row == m_highlighted || row < 0 || row >= m_items.size())
        return;
    m_highlighted = row;
    update();
    // A screen reader follows the highlight from item to item.
    if (isVisible() && QAccessible::isActive()) {
        // Child number and row number are taken to be the same, so the accessible list must offer
        // its items in row order. Either interface may be null, and then nothing is announced.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
        if (QAccessibleInterface *item = list ? list->child(row) : nullptr) {
            QAccessibleEvent event(item, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void DropdownMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Stops at the ends without wrapping. On an empty list the row comes out as 0 or -1, and
    // setHighlighted() ignores both.
    case Qt::Key_Up: setHighlighted(qMax(0, m_highlighted - 1)); break;
    case Qt::Key_Down: setHighlighted(qMin(int(m_items.size()) - 1, m_highlighted + 1)); break;
    case Qt::Key_Home:
    case Qt::Key_PageUp: setHighlighted(0); break;
    case Qt::Key_End:
    case Qt::Key_PageDown: setHighlighted(int(m_items.size()) - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_highlighted >= 0)
            choose(m_highlighted);
        break;
    // Closes without a pick, so only closed() is emitted; Tab does not move on from here by
    // itself.
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: hide(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void DropdownMenu::mouseMoveEvent(QMouseEvent *event)
{
    setHighlighted(rowAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void DropdownMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // Picks on release, not on press, because a press on the field opens the list. Letting go of
    // that same press outside the rows picks nothing and leaves the list open.
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0) {
        choose(row);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DropdownMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Sent however the list was closed: by a pick, a key or a click elsewhere.
    emit closed();
}

void DropdownMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_look ? m_look->border : style::withOpacity(style::colour::white, 0.12), 1));
    painter.setBrush(m_look ? m_look->background : QColor::fromRgba(style::colour::dialogBackground));
    // The half-pixel inset centres the 1 pixel border on the pixel rows and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style::radius::menu, style::radius::menu);

    // A look may leave a size at 0 to keep the style's own value.
    const int iconSize = m_look && m_look->iconSize > 0 ? m_look->iconSize : style::size::fieldIcon;
    const int iconGap = m_look && m_look->iconGap > 0 ? m_look->iconGap : style::spacing::m;
    const QFont font = style::bodyFont(m_look && m_look->textSize > 0 ? m_look->textSize : style::fontSize::field);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    for (int row = 0; row < m_items.size(); ++row) {
        const DropdownItem &item = m_items.at(row);
        const QRect box = rowRect(row);
        if (row == m_highlighted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style::withOpacity(style::colour::blue, 0.28));
            // Taking the padding off the menu's radius makes the highlight's corners run parallel
            // to the frame's.
            painter.drawRoundedRect(box, style::radius::menu - kPadding, style::radius::menu - kPadding);
        }
        int left = box.left() + style::spacing::m;
        if (item.icon) {
            // QRect::center() is a whole number: row 0 covers 6 to 53, whose middle is 29.5, but
            // gives 29. The 0.5 puts the lost half back.
            const QRectF icon(left, box.center().y() - iconSize / 2.0 + 0.5, iconSize, iconSize);
            paintIcon(painter, icon, *item.icon, item.iconColour.value_or(QColor(Qt::white)));
            left += iconSize + iconGap;
        }
        const QRect textBox(left, box.top(), box.right() - style::spacing::m - left, box.height());
        painter.setPen(QColor::fromRgba(style::colour::white));
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(displayText(item.text), Qt::ElideRight, textBox.width()));
    }
}
