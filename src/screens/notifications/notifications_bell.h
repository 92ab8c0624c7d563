#pragma once

#include "screens/notifications/notifications_context.h"
#include "screens/notifications/notifications_dropdown.h"

#include <QPointer>
#include <QWidget>

class NotificationBellIcon;

// The top bar's bell and the 50 px gap after it. A press loads the next notifications, tells
// the server that all are read and opens the drop-down under the bell; the count follows the
// holder's unread number.
class NotificationsBell : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationsBell(NotificationsContext context, QWidget *parent = nullptr);

    NotificationBellIcon *icon() const { return m_icon; }
    // The open drop-down, or null.
    NotificationsDropdown *dropdown() const { return m_dropdown; }
    void press();

private:
    void refresh();

    NotificationsContext m_context;
    NotificationBellIcon *m_icon;
    QPointer<NotificationsDropdown> m_dropdown;
};
