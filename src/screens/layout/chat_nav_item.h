#pragma once

#include "components/navigation/side_nav_item.h"

// What the chat item writes in its bubble: nothing for no unread conversation,
// the number below 10, "9+" from 10 up.
QString chatBadgeText(int unreadChats);

// The side bar's chat item: an outlined white bubble while every conversation
// is read, otherwise a filled pink bubble with the unread count in it.
class ChatNavItem : public SideNavItem
{
    Q_OBJECT

public:
    ChatNavItem(const QString &route, QWidget *parent = nullptr);

    void setUnreadChats(int unreadChats);
    // Names the item, for a screen reader with the bubble's count: "Chat (2)".
    void setLabel(const QString &label);
    int unreadChats() const { return m_unread; }
    // The text in the bubble, as painted.
    QString badgeText() const { return chatBadgeText(m_unread); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nameForScreenReaders();

    int m_unread = 0;
};
