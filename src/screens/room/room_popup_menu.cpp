/*
 * Dresses a DropdownMenu in the room's colours and opens it above the owner widget. radioItems
 * marks the current value by its icon, open finds the selected row again by that same icon, and a
 * picked row leaves as its item's value through the chosen signal.
 */
#include "screens/room/room_popup_menu.h"

#include "components/forms/dropdown_menu.h"
#include "components/style/app_style.h"
#include "screens/room/room_style.h"

#include <QWidget>

namespace {
constexpr int kItemText = 12;
constexpr int kRadioIcon = 18;
} // namespace

RoomPopupMenu::RoomPopupMenu(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
    , m_menu(new DropdownMenu(owner))
{
    DropdownMenu::Look look;
    look.background = QColor::fromRgba(roomstyle::colour::menuPanel);
    look.border = style::withOpacity(style::colour::white, 0.10);
    look.textSize = kItemText;
    look.iconSize = kRadioIcon;
    look.iconGap = style::spacing::sm;
    m_menu->setLook(look);
    connect(m_menu, &DropdownMenu::chosen, this, [this](int row) {
        // The row is looked up in the items the menu holds at that moment; one outside the list
        // emits nothing.
        if (row >= 0 && row < m_menu->items().size())
            emit chosen(m_menu->items().at(row).value);
    });
}

QList<DropdownItem> RoomPopupMenu::radioItems(const QList<QPair<QVariant, QString>> &choices, const QVariant &selected,
                                              const QColor &colour)
{
    QList<DropdownItem> items;
    for (const auto &[value, text] : choices) {
        const bool isSelected = value == selected;
        items << DropdownItem{value, text, isSelected ? AppIcon::radioChecked : AppIcon::radioUnchecked,
                              isSelected ? colour : style::withOpacity(style::colour::white, 0.38)};
    }
    return items;
}

void RoomPopupMenu::open(const QList<DropdownItem> &items, int width)
{
    m_menu->setItems(items);
    // Stays -1 when no item has the checked icon. If several have it, the last one counts.
    int selected = -1;
    for (int row = 0; row < items.size(); ++row) {
        if (items[row].icon == AppIcon::radioChecked)
            selected = row;
    }
    // The menu is placed against the owner's rectangle in global coordinates, so the owner must
    // already be where it will be shown.
    const QRect box(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    m_menu->openAbove(box, roomstyle::size::menuOffset, width, selected);
}

bool RoomPopupMenu::isOpen() const
{
    return m_menu->isVisible();
}
