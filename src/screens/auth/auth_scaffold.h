#pragma once

#include "screens/auth/auth_page_context.h"

#include <QWidget>

class IconButton;
class QScrollArea;

// The frame of the signed-out pages: the dark background, a bar with a back
// button when asked for, and the page, inside a vertical scroll view when
// asked for. Back (the arrow, or Escape) pops when there is a page to pop to, else it goes to the
// welcome page.
class AuthScaffold : public QWidget
{
    Q_OBJECT

public:
    AuthScaffold(QWidget *child, bool showBack, bool scrollable, AuthNavigation navigation, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    IconButton *backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void goBack();
    void escapeBack();
    void retranslate();

    QWidget *m_child;
    AuthNavigation m_navigation;
    IconButton *m_back = nullptr;
    QScrollArea *m_scroll = nullptr;
};
