#pragma once

#include "screens/notifications/notifications_context.h"

#include <QWidget>

class NotificationsList;
class PlainText;
class QStackedLayout;
class Spinner;
struct NotificationWithSender;

// The notifications as the holder has them: a progress ring while it is initial, "No
// notifications" or the error text when there is nothing to show, else the tiles. A request
// tile opens the accept or reject dialog; an invitation tile opens its match, and one swiped
// away is deleted through "notification:delete".
class NotificationsListView : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationsListView(NotificationsContext context, QWidget *parent = nullptr);

    NotificationsList *list() const { return m_list; }
    // The text shown instead of the tiles (empty while they show or the ring turns).
    QString stateText() const;
    bool showsProgress() const;
    bool showsTiles() const;
    // The height it wants with at most maxHeight for the tiles (the drop-down's panel).
    int preferredHeight(int maxHeight) const;
    void retranslate();

signals:
    // The tiles shown changed (their number, or the state boxes).
    void contentChanged();
    // A tile led somewhere (a page or a dialog): the drop-down closes then.
    void tileOpened();

private:
    void refresh();
    void open(const NotificationWithSender &row);
    void respond(const NotificationWithSender &row);

    NotificationsContext m_context;
    QStackedLayout *m_stack;
    QWidget *m_stateBox;
    Spinner *m_spinner;
    PlainText *m_stateText;
    NotificationsList *m_list;
};
