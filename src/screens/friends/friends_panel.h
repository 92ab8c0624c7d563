#pragma once

#include "screens/friends/friends_context.h"

#include <QWidget>

class FriendsList;
class QLabel;
class QStackedLayout;
class Spinner;

// The friends page's body over FriendshipsBloc: it asks for a page when made (the holder keeps
// its pages between visits, so a later visit appends the next one), then shows the progress
// ring, the empty or error text, or the grid; a grid once shown stays over a failed load.
class FriendsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FriendsPanel(FriendsContext context, QWidget *parent = nullptr);

    FriendsList *list() const { return m_list; }
    // Which is shown (tests): "progress", "empty", "error" or "grid".
    QString shown() const;

private:
    void refresh();
    void retranslate();

    FriendsContext m_context;
    QStackedLayout *m_pages;
    Spinner *m_spinner;
    QLabel *m_empty;
    QLabel *m_error;
    FriendsList *m_list;
};
