#pragma once

#include "screens/notifications/notifications_context.h"

#include <QWidget>

class AnimatedTitle;
class NotificationsListView;
class RefreshTrigger;

// The page of "/notifications": its title over the notifications. When it is made it loads,
// watches and tells the server that all are read; near the end of the list it loads more; F5
// (or its refresh button) starts over: a reset, a reloading load, and the watch again.
class NotificationsPage : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationsPage(NotificationsContext context, QWidget *parent = nullptr);

    NotificationsListView *listView() const { return m_listView; }
    RefreshTrigger *refreshTrigger() const { return m_refresh; }
    void refresh();
    void retranslate();

private:
    NotificationsContext m_context;
    AnimatedTitle *m_title;
    NotificationsListView *m_listView;
    RefreshTrigger *m_refresh;
};
