#pragma once

#include "screens/notifications/notifications_context.h"

#include <QPointer>
#include <QWidget>

class BackButton;
class NotificationsBell;
class Router;

// The bar above every signed-in page, 70 px high with a thin bottom line: a
// back button at its start whenever the router can pop, the notifications
// bell at its end.
class TopBar : public QWidget
{
    Q_OBJECT

public:
    // notifications: what the bell works with (an empty one shows a bell that stays at 0).
    explicit TopBar(Router &router, NotificationsContext notifications = {}, QWidget *parent = nullptr);

    BackButton *backButton() const { return m_back; }
    NotificationsBell *bell() const { return m_bell; }
    // Follows the router's stack; run on every change of location.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<Router> m_router;
    BackButton *m_back;
    NotificationsBell *m_bell;
};
