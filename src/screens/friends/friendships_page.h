#pragma once

#include "screens/friends/friends_context.h"

#include <QWidget>

class AnimatedTitle;
class FriendsPanel;
class IconButton;
class RefreshTrigger;

// The page of "/friendships": the title with its refresh button over the friends' grid. The
// refresh (the button or F5) starts over from the first page.
class FriendshipsPage : public QWidget
{
    Q_OBJECT

public:
    explicit FriendshipsPage(FriendsContext context, QWidget *parent = nullptr);

    FriendsPanel *panel() const { return m_panel; }
    IconButton *refreshButton() const { return m_refreshButton; }
    void refresh();

private:
    void retranslate();

    FriendsContext m_context;
    AnimatedTitle *m_title;
    FriendsPanel *m_panel;
    RefreshTrigger *m_refresh;
    IconButton *m_refreshButton;
};
