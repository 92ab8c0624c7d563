#pragma once

#include <QAbstractButton>

// The bell in its small framed box with the unread count: an outline bell, dimmed, at 0; the
// ringing bell in the accent colour with the number drawn on it from 1 ("9+" from 10). The
// whole box is the target: a click, Enter, Return or Space presses it (clicked).
class NotificationBellIcon : public QAbstractButton
{
    Q_OBJECT

public:
    explicit NotificationBellIcon(QWidget *parent = nullptr);

    void setUnread(int unread);
    int unread() const { return m_unread; }
    // What the bell shows for a count: empty for 0, the number up to 9, then "9+".
    static QString countText(int unread);
    void retranslate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_unread = 0;
};
