#pragma once

#include "components/forms/dropdown_item.h"

#include <QObject>
#include <QPointer>

class DropdownMenu;
class QWidget;

// The room's pop-up menus (devices, subscriptions, frame rate, quality): the kit's drop-down
// on the room's dark panel, opened above its button.
class RoomPopupMenu : public QObject
{
    Q_OBJECT

public:
    explicit RoomPopupMenu(QWidget *owner);

    // Radio items: the mark filled in colour for the selected value, empty otherwise.
    static QList<DropdownItem> radioItems(const QList<QPair<QVariant, QString>> &choices, const QVariant &selected,
                                          const QColor &colour);

    void open(const QList<DropdownItem> &items, int width = 240);
    bool isOpen() const;
    DropdownMenu *menu() const { return m_menu; }

signals:
    void chosen(const QVariant &value);

private:
    QWidget *m_owner;
    DropdownMenu *m_menu;
};
