#pragma once

#include "screens/notifications/notifications_context.h"

#include <QFrame>

class NotificationsListView;
class PlainText;
class QPushButton;

// The bell's drop-down: a pop-up panel 400 wide and at most 600 high with the header, the
// notifications and a footer button that opens the notifications page and closes the panel.
// A click outside or Escape closes it; it deletes itself once closed.
class NotificationsDropdown : public QFrame
{
    Q_OBJECT

public:
    explicit NotificationsDropdown(NotificationsContext context, QWidget *parent = nullptr);

    NotificationsListView *listView() const { return m_listView; }
    QPushButton *footerButton() const { return m_footer; }
    // Shows the panel with its top right corner under the anchor's bottom right, a little
    // to the anchor's left, kept on the anchor's screen.
    void popUpUnder(QWidget *anchor);
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();

    NotificationsContext m_context;
    PlainText *m_header;
    NotificationsListView *m_listView;
    QPushButton *m_footer;
};
